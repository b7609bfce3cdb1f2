#pragma once

// The program's version and build, as the About box, `korvell --version`
// and `korvell-tool --version` give them.
inline constexpr const char* ProgramVersion = "1.0";
inline constexpr int ProgramBuild = 71;
