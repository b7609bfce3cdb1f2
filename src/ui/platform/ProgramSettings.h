#pragma once

#include <QSettings>

// The program's settings store, under the names the settings have always
// been kept by: every window that remembers a size or a split reads it here.
namespace ProgramSettings {

constexpr const char* OrganisationName = "Veltrane";
constexpr const char* ApplicationName = "korvell_app";

inline QSettings store() {
  return QSettings(QString::fromLatin1(OrganisationName), QString::fromLatin1(ApplicationName));
}

} // namespace ProgramSettings
