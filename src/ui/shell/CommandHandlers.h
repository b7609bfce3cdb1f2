#pragma once

#include "documents/DocumentGrid.h"
#include "documents/DocumentWindow.h"
#include "shell/Commands.h"
#include "shell/KorvellApp.h"
#include "shell/MainWindow.h"

#include <type_traits>

// How the command table names a command's handler: handledBy<&Class::run,
// &Class::enabled, &Class::checked>() finds the object of the class among the
// command targets (the application, the main window, the active child window
// or its view) and calls the members on it; a class without an object at the
// moment disables the command. Only the command table includes this.
namespace CommandHandlers {

template <class>
struct MemberOf;
template <class C, class R>
struct MemberOf<R (C::*)()> {
  using type = C;
};
template <class C, class R>
struct MemberOf<R (C::*)() const> {
  using type = C;
};

// The object of class C among the targets, or none while there is none: a
// child window's class is matched against the active one.
template <class C>
C* target(const CommandTargets& targets) {
  if constexpr (std::is_same_v<C, KorvellApp>) {
    return targets.application;
  } else if constexpr (std::is_same_v<C, MainWindow>) {
    return targets.mainWindow;
  } else if constexpr (std::is_base_of_v<DocumentWindow, C>) {
    return qobject_cast<C*>(targets.activeFrame);
  } else {
    static_assert(std::is_base_of_v<DocumentGrid, C>,
                  "commands are handled by the application, the main window, a child window "
                  "or its view");
    return qobject_cast<C*>(targets.activeView);
  }
}

template <auto Run, auto Enabled, auto Checked>
struct Handler {
  using Target = typename MemberOf<decltype(Run)>::type;

  static bool enabled(const CommandTargets& targets) {
    const Target* on = target<Target>(targets);
    if constexpr (std::is_null_pointer_v<decltype(Enabled)>)
      return on != nullptr;
    else
      return on && (on->*Enabled)();
  }
  static void run(const CommandTargets& targets) {
    if (enabled(targets))
      (target<Target>(targets)->*Run)();
  }
  static bool checked(const CommandTargets& targets) {
    const Target* on = target<Target>(targets);
    return on && (on->*Checked)();
  }
};

// As handledBy, with the item's text of the moment from a member of the same class.
template <auto Run, auto Enabled, auto Text>
constexpr CommandHandler handledWithText() {
  using H = Handler<Run, Enabled, nullptr>;
  static_assert(std::is_same_v<typename H::Target, typename MemberOf<decltype(Text)>::type>);
  return {&H::enabled, &H::run, nullptr, [](const CommandTargets& targets) {
            const typename H::Target* on = target<typename H::Target>(targets);
            return on ? (on->*Text)() : QString();
          }};
}

// Run, and the rule and check mark when given, are members of one class.
template <auto Run, auto Enabled = nullptr, auto Checked = nullptr>
constexpr CommandHandler handledBy() {
  using H = Handler<Run, Enabled, Checked>;
  if constexpr (!std::is_null_pointer_v<decltype(Enabled)>)
    static_assert(std::is_same_v<typename H::Target, typename MemberOf<decltype(Enabled)>::type>);
  if constexpr (std::is_null_pointer_v<decltype(Checked)>) {
    return {&H::enabled, &H::run, nullptr};
  } else {
    static_assert(std::is_same_v<typename H::Target, typename MemberOf<decltype(Checked)>::type>);
    return {&H::enabled, &H::run, &H::checked};
  }
}

} // namespace CommandHandlers
