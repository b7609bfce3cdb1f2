#pragma once

#include <string>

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
