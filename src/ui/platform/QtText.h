#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <string>

// The model keeps every text as code page 1251 bytes; Qt speaks Unicode.
// These are the only crossings between the two in the window layer.

QString toQt(const std::string& cp1251);
// The same, cut to its first LabelLength characters and an ellipsis: what a
// caption or a message shows of a name, never a line Qt takes long to lay out.
inline constexpr std::size_t LabelLength = 1000;
QString labelText(const std::string& cp1251);

// The code page 1251 bytes of a text, or nothing when the code page cannot hold it.
std::optional<std::string> fromQt(const QString& text);

// Why a text typed as a document name cannot be taken: a character code page
// 1251 lacks, or a line break that would split the library record. Empty when
// the name is acceptable.
QString nameRefusal(const QString& name);

// The name as the model stores it, or nothing with the reason in nameRefusal.
std::optional<std::string> documentNameFromQt(const QString& name);
