/*
 * Turns a result code into the Russian text of the error box. The constructor looks the meaning up
 * once through codeMeaning and stores it, so automationErrorText later only joins finished fields.
 * Everything joined there has to be code page 1251 already, which is why the UTF-8 literals pass
 * through cp1251 first.
 */
#include "AutomationError.h"

#include "Cp1251.h"
#include "Interaction.h"

#include <cstdio>

namespace {

// This platform has no system texts for result codes, so the report carries
// those of the codes it raises itself, worded as a Russian system words them.
struct KnownCode {
  std::int32_t code;
  const char* utf8;
};
constexpr KnownCode KnownCodes[] = {
    {AutomationCode::InvalidPointer, "Недопустимый указатель"},
    {AutomationCode::OutOfMemory, "Недостаточно ресурсов памяти для завершения операции."},
    {AutomationCode::Exception, "Исключение."},
    {AutomationCode::BadIndex, "Недопустимый индекс."},
    {AutomationCode::FileNotFound, "Не удается найти указанный файл."},
    {AutomationCode::InvalidData, "Недопустимые данные."},
    {AutomationCode::ReadFault, "Системе не удается произвести чтение с указанного устройства."},
    {AutomationCode::WriteFault, "Системе не удается произвести запись на указанное устройство."},
    {AutomationCode::Timeout, "Операция возвращена из-за превышения времени ожидания."},
};

// Plain ASCII for what(), apart from the Russian box text; 17 characters, 8 hex digits and the
// terminator fit the buffer easily.
std::string summary(std::int32_t code) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "Automation error %08x", static_cast<unsigned>(code));
  return buffer;
}

} // namespace

AutomationError::AutomationError(std::int32_t errorCode, std::optional<std::string> errorSource,
                                 std::optional<std::string> errorDescription)
    : std::runtime_error(summary(errorCode)), code(errorCode), meaning(codeMeaning(errorCode)),
      source(std::move(errorSource)), description(std::move(errorDescription)) {}

std::string codeMeaning(std::int32_t code) {
  for (const KnownCode& known : KnownCodes)
    if (known.code == code)
      return cp1251(known.utf8);
  // Compared as unsigned, because these codes are negative as std::int32_t and would miss the
  // range below.
  const auto value = static_cast<std::uint32_t>(code);
  char buffer[64];
  // Codes in this range are shown by their offset from 0x80040200: 0x80040205 gives " 5". The base
  // itself is outside and takes the generic form.
  if (value >= 0x80040201u && value <= 0x8004FFFFu) {
    std::snprintf(buffer, sizeof buffer, " %d", static_cast<int>(value - 0x80040200u));
    return cp1251("Ошибка IDispatch №") + buffer;
  }
  std::snprintf(buffer, sizeof buffer, " 0x%0X", static_cast<unsigned>(value));
  return cp1251("Неизвестная ошибка") + buffer;
}

std::string automationErrorText(const AutomationError& error) {
  char code[16];
  std::snprintf(code, sizeof code, "%08x", static_cast<unsigned>(error.code));
  // Only an absent text becomes "(null)"; one that is present but empty leaves its line blank
  // after the equals sign.
  const auto orNull = [](const std::optional<std::string>& text) {
    return text ? *text : "(null)";
  };
  return "Oops - hit an error!\n\n"
         "Code = " +
         std::string(code) +
         "\n"
         "Code meaning = " +
         error.meaning +
         "\n"
         "Source = " +
         orNull(error.source) +
         "\n"
         "Description = " +
         orNull(error.description);
}

void reportAutomationError(const AutomationError& error, Interaction& interaction) {
  interaction.showMessage(automationErrorText(error), cp1251("Ошибка!"), Interaction::Error);
}
