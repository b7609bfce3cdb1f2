#pragma once

#include <cstdint>

// Change bits announced by documents. A bit means different things for
// different kinds; observers read it in the light of who sent it.
enum ChangeFlags : std::uint32_t {
  PassingChanged = 0x2,
  PriceChanged = 0x4,
  KindChanged = 0x8,
  LowerChanged = 0x10,
  UpperChanged = 0x20,
  CurveChanged = 0x40,
  EnvelopeChanged = 0x80,
  SkipVolumeChanged = 0x100,
  BitumenChanged = 0x200,
  FormFactorChanged = 0x400,
  MaterialAdded = 0x800,
  MaterialRemoved = 0x1000,
  ShareChanged = 0x2000,
  MaxShareChanged = 0x4000,
  MinShareChanged = 0x8000,
  NormNameChanged = 0x10000,
  MaterialNameChanged = 0x20000,
  TrueDensityChanged = 0x40000,
  BulkDensityChanged = 0x80000,
  TestValueChanged = 0x100000,
  ActivityChanged = 0x200000,
  ResidueChanged = 0x400000,
  TargetChanged = 0x800000,
  SievesChanged = 0x1000000,
};
