#pragma once

#include "Cp1251.h"
#include "Interaction.h"
#include "Storages.h"

#include <array>
#include <string>
#include <vector>

// What the report asked of the window layer.
class RecordingInteraction : public Interaction {
public:
  struct Message {
    std::string text;
    std::string caption;
    Icon icon;
    bool whileWaiting;
  };

  void beginWait() override { ++waits, ++depth; }
  void endWait() override { --depth; }
  void showMessage(const std::string& text, const std::string& caption, Icon icon) override {
    messages.push_back({text, caption, icon, depth > 0});
  }

  int waits = 0;
  int depth = 0;
  std::vector<Message> messages;
};

// Libraries without files, enough for receipts to find their materials and norm.
struct ReportLibraries {
  MaterialRef material(const std::string& utf8Name, const std::array<double, SieveCount>& passing,
                       double trueDensity = 0, double bulkDensity = 0, double activity = 0,
                       bool powder = false) {
    MaterialRef m = materials.lookupTyped(materials.create(cp1251(utf8Name)));
    // Coarsest first, so the monotonic clamp never moves an earlier value.
    for (int s = SieveCount - 1; s >= 0; --s)
      m->setPassing(s, passing[s]);
    m->setTrueDensity(trueDensity);
    m->setBulkDensity(bulkDensity);
    m->setSpecificActivity(activity);
    m->setMineralPowder(powder);
    return m;
  }

  NormRef norm(const std::string& utf8Name, const Grading& lower, const Grading& upper) {
    NormRef n = norms.lookupTyped(norms.create(cp1251(utf8Name)));
    for (int s = SieveCount - 1; s >= 0; --s) {
      n->setUpper(s, upper[s]);
      n->setLower(s, lower[s]);
    }
    for (int i = 0; i < RequirementCount; ++i)
      n->setRequirement(i, cp1251("не менее ") + std::to_string(i + 1));
    return n;
  }

  ReceiptRef receipt(const std::string& utf8Name) {
    return receipts.lookupTyped(receipts.create(cp1251(utf8Name)));
  }

  void add(const ReceiptRef& receipt, const MaterialRef& material, double share) {
    receipt->addMaterial(material->id());
    receipt->setShare(receipt->entryCount() - 1, share);
  }

  MaterialStorage materials;
  NormStorage norms;
  ReceiptStorage receipts{{&materials, &norms}};
};
