#include "DatabaseError.h"

#include <utility>

DatabaseError::DatabaseError(Kind what, const std::string& message, std::string state)
    : std::runtime_error(message), kind(what), sqlState(std::move(state)) {}
