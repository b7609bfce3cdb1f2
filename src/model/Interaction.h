#pragma once

#include "Sieves.h"

#include <string>

// A composition found only in a corridor wider than the receipt's form
// factor, told before its shares are written; in percent.
struct WidenedComposition {
  double formFactor = 0;            // the factor the shares were found at
  Grading mixPassing{};             // the mix those shares give
  Grading normLower{}, normUpper{}; // the norm's own envelope
};

// The few things the calculation and the report ask of the window layer: a
// busy cursor while they work and a modal message with one OK button. Texts
// are code page 1251 bytes.
class Interaction {
public:
  enum Icon { Exclamation, Error, Information };

  virtual ~Interaction() = default;
  virtual void beginWait() = 0;
  virtual void endWait() = 0;
  virtual void showMessage(const std::string& text, const std::string& caption, Icon icon) = 0;
  // The message of a widened composition, an exclamation; a window may say
  // more than text from what: the factor reached, where the mix leaves the norm.
  virtual void showWidened(const std::string& text, const std::string& caption,
                           const WidenedComposition& what) {
    (void)what;
    showMessage(text, caption, Exclamation);
  }
};

// Keeps the busy cursor up for a scope, however it is left.
class WaitCursor {
public:
  explicit WaitCursor(Interaction& interaction) : interaction_(interaction) {
    interaction_.beginWait();
  }
  ~WaitCursor() { interaction_.endWait(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

private:
  Interaction& interaction_;
};
