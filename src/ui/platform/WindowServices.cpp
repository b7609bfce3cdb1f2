#include "platform/WindowServices.h"

const WindowServices& WindowServices::none() {
  static const WindowServices nothing;
  return nothing;
}
