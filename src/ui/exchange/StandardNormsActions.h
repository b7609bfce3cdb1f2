#pragma once

#include <string>

class Libraries;
class NormStorage;
class QWidget;
struct WindowServices;

// The window side of the standards' norms: "Нормы из стандартов..." and the
// first start's offer, their messages through the modal seam.
namespace StandardNormsActions {

// Adds the norms of the data file (standard-norms/ in the program folder,
// else beside the executable) that the library does not hold by name, as one
// step of the history, and says how many in the status bar. A data file that
// cannot be read adds nothing and says why.
void addStandardNorms(QWidget* parent, NormStorage& norms, const WindowServices& services);

// Whether the data file holds at least one norm, or cannot be read (the command
// then says why): the command is offered only then, so it never stands in the
// menu adding nothing. Read again only when the file changes.
bool haveStandardNorms(const WindowServices& services);

// Whether the folder holds none of the three library files: a first start.
bool holdsNoLibrary(const std::string& folder);

// Asks once whether to add the standards' norms (when the data file holds any)
// and a small example; on yes adds them (no step: there is nothing before them
// to go back to).
void offerFirstStart(QWidget* parent, Libraries& libraries, const WindowServices& services);

} // namespace StandardNormsActions
