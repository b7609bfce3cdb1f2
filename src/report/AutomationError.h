#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

class Interaction;

// Result codes of the component model that the report produces itself.
namespace AutomationCode {
inline constexpr std::int32_t InvalidPointer = static_cast<std::int32_t>(0x80004003); // E_POINTER
inline constexpr std::int32_t OutOfMemory = static_cast<std::int32_t>(0x8007000E); // E_OUTOFMEMORY
inline constexpr std::int32_t Exception = static_cast<std::int32_t>(0x80020009); // DISP_E_EXCEPTION
inline constexpr std::int32_t BadIndex = static_cast<std::int32_t>(0x8002000B);  // DISP_E_BADINDEX
// The template file, checked before the office is asked: absent, empty or
// not an office file, unreadable; and an office that never answered.
inline constexpr std::int32_t FileNotFound = static_cast<std::int32_t>(0x80070002);
inline constexpr std::int32_t InvalidData = static_cast<std::int32_t>(0x8007000D);
inline constexpr std::int32_t ReadFault = static_cast<std::int32_t>(0x8007001E);
// A PDF that could not be written where the user asked.
inline constexpr std::int32_t WriteFault = static_cast<std::int32_t>(0x8007001D);
inline constexpr std::int32_t Timeout = static_cast<std::int32_t>(0x800705B4);
} // namespace AutomationCode

// The failure of one step of a report run, as the spreadsheet reported it.
// Texts are code page 1251 bytes; an absent source or description is shown as "(null)".
class AutomationError : public std::runtime_error {
public:
  explicit AutomationError(std::int32_t code, std::optional<std::string> source = std::nullopt,
                           std::optional<std::string> description = std::nullopt);

  std::int32_t code;
  std::string meaning;
  std::optional<std::string> source;
  std::optional<std::string> description;
};

// The Russian text that explains a result code: a known text, else the generic forms.
std::string codeMeaning(std::int32_t code);

// The whole text of the error message box.
std::string automationErrorText(const AutomationError& error);

// Shows the one error message of a failed report run.
void reportAutomationError(const AutomationError& error, Interaction& interaction);
