#pragma once

#include <cstdint>
#include <string>

// Watches one or more documents. Callbacks carry the sender's id so that an
// observer of several documents can tell them apart.
class DocumentObserver {
public:
  virtual ~DocumentObserver() = default;
  virtual void nameChanged(const std::string& id) = 0;
  virtual void changed(const std::string& id, std::uint32_t flags, std::int32_t index) = 0;
};

// The editor window that shows a document. The storage asks it to go away
// before the document leaves the library; the model never sees the window itself.
class OpenFrame {
public:
  virtual ~OpenFrame() = default;
  virtual void destroyFrame() = 0;
};
