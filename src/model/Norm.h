#pragma once

#include "Document.h"
#include "Sieves.h"

#include <array>

inline constexpr int RequirementCount = 13;

// A norm ("ГОСТ"): the grading envelope of a mix and thirteen requirement texts.
class Norm : public Document {
public:
  static const std::string Keyword;
  Norm();

  const std::string& keyword() const override { return Keyword; }
  void write(File& file) const override;
  bool read(File& file) override;

  double setUpper(int sieve, double x);
  double setLower(int sieve, double x);
  // Stored as typed (a line feed becomes a blank); announces nothing.
  void setRequirement(int index, const std::string& text);

  const std::array<std::string, RequirementCount>& requirements() const { return requirements_; }
  const Grading& upper() const { return upper_; }
  const Grading& lower() const { return lower_; }

private:
  void moveBounds(Grading& bounds, int sieve, double x, std::uint32_t flag);

  std::array<std::string, RequirementCount> requirements_;
  Grading upper_{};
  Grading lower_{};
};
