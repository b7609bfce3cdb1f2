#include "BatchOptimize.h"
#include "BenchShapedLibrary.h"
#include "Cp1251.h"
#include "Interaction.h"
#include "PivotTwiceReceipt.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <vector>

namespace {

// The window's optimisation of one receipt says its outcome by the message it shows.
class StatusInteraction : public Interaction {
public:
  void beginWait() override {}
  void endWait() override {}
  void showMessage(const std::string& text, const std::string&, Icon) override { last = text; }
  std::string last;
};

CompositionStatus statusOf(const std::string& message) {
  static const std::map<std::string, CompositionStatus> byMessage = {
      {"", CompositionStatus::Solved},
      {cp1251("Невыполнимый формфактор."), CompositionStatus::Widened},
      {cp1251("Основной метод прервался вычислительной ошибкой; состав найден резервным методом."),
       CompositionStatus::Solved},
      {cp1251("Невыполнимый формфактор. Основной метод прервался вычислительной ошибкой; состав "
              "найден резервным методом."),
       CompositionStatus::Widened},
      {cp1251("Система не имеет решений."), CompositionStatus::NoSolution},
      {cp1251("Произошла вычислительная ошибка."), CompositionStatus::NumericFailure},
  };
  return byMessage.at(message);
}

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Each receipt optimised by the window's own command, compared bit for bit
// with what the batch said the receipt would then hold.
void expectWindowAgrees(const std::vector<Receipt*>& receipts, const BatchResult& batch,
                        bool bothKinds = true) {
  ASSERT_EQ(batch.outcomes.size(), receipts.size());
  std::map<CompositionStatus, int> seen;
  for (std::size_t r = 0; r < receipts.size(); ++r) {
    Receipt& receipt = *receipts[r];
    const BatchOutcome& outcome = batch.outcomes[r];
    StatusInteraction interaction;
    optimizeComposition(receipt, interaction);
    ASSERT_EQ(statusOf(interaction.last), outcome.status) << "receipt " << r;
    ++seen[outcome.status];
    ASSERT_EQ(outcome.shares.size(), static_cast<std::size_t>(receipt.entryCount()));
    for (int k = 0; k < receipt.entryCount(); ++k)
      ASSERT_EQ(bits(receipt.shareAt(k)), bits(outcome.shares[static_cast<std::size_t>(k)]))
          << "receipt " << r << " entry " << k << ": " << receipt.shareAt(k) << " against "
          << outcome.shares[static_cast<std::size_t>(k)];
    ASSERT_EQ(bits(receipt.mixPrice()), bits(outcome.price))
        << "receipt " << r << ": " << receipt.mixPrice() << " against " << outcome.price;
  }
  // The library is meant to reach both kinds of answer, or the test proves less.
  if (!bothKinds)
    return;
  EXPECT_GT(seen[CompositionStatus::Solved] + seen[CompositionStatus::Widened], 0);
  EXPECT_GT(seen[CompositionStatus::NoSolution] + seen[CompositionStatus::Widened], 0);
}

struct BatchOptimizeTest : ::testing::TestWithParam<unsigned> {
  BatchOptimizeTest() {
    for (const auto& [id, ref] : library.receipts->entries())
      receipts.push_back(static_cast<Receipt*>(ref.get()));
  }
  std::vector<BatchItem> itemsOf(const std::vector<Receipt*>& some) const {
    std::vector<BatchItem> items;
    for (const Receipt* receipt : some)
      items.push_back(batchItem(*receipt));
    return items;
  }

  BenchShapedLibrary library{{.materials = 5000, .norms = 200, .receipts = 2000}};
  std::vector<Receipt*> receipts;
};

TEST_P(BatchOptimizeTest, SameBitsAsTheWindowOneByOne) {
  const BatchResult batch = optimizeBatch(itemsOf(receipts), GetParam());
  EXPECT_FALSE(batch.cancelled);
  expectWindowAgrees(receipts, batch);
}

TEST_P(BatchOptimizeTest, WhatIfAgreesWithTheWindowAfterTheChange) {
  Material& material = *library.materials->lookupTyped(library.sharedMaterial);
  const double oldPrice = material.pricePerTonne();
  const Grading oldPassing = material.passing();
  // A grading that falls at sieve 4: the setters raise it back, and the
  // what-if must see what they make of it.
  MaterialChange change{.price = changedByPercent(oldPrice, -35),
                        .passing = Grading{1, 3, 6, 10, 2, 30, 45, 60, 80, 95, 100}};
  const ChangedMaterial values = valuesAfter(material, change);
  std::vector<BatchItem> items;
  std::vector<Receipt*> users;
  for (Receipt* receipt : receipts)
    if (usesMaterial(*receipt, material)) {
      users.push_back(receipt);
      items.push_back(whatIfItem(*receipt, material, values));
    }
  ASSERT_EQ(users.size(), receipts.size());
  const BatchResult batch = optimizeBatch(items, GetParam());
  EXPECT_EQ(bits(material.pricePerTonne()), bits(oldPrice));
  EXPECT_EQ(material.passing(), oldPassing);

  applyChange(material, change);
  EXPECT_EQ(bits(material.pricePerTonne()), bits(values.price));
  EXPECT_EQ(material.passing(), values.passing);
  expectWindowAgrees(users, batch);
}

INSTANTIATE_TEST_SUITE_P(Threads, BatchOptimizeTest, ::testing::Values(1u, 2u, 7u));

// Where the solver's method breaks down, the fallback's shares are the window's
// bits on whichever worker solves them.
TEST(BatchOptimizeFallback, SameBitsAsTheWindow) {
  MaterialStorage materials;
  NormStorage norms;
  std::vector<ReceiptRef> owned;
  std::vector<Receipt*> receipts;
  std::vector<BatchItem> items;
  for (int i = 0; i < 40; ++i) {
    owned.emplace_back(new Receipt({&materials, &norms}));
    PivotTwiceReceipt::fill(*owned.back(), materials, norms);
    receipts.push_back(owned.back().get());
    items.push_back(batchItem(*receipts.back()));
  }
  const BatchResult batch = optimizeBatch(items, 3);
  for (const BatchOutcome& outcome : batch.outcomes) {
    EXPECT_EQ(outcome.status, CompositionStatus::Solved);
    EXPECT_TRUE(outcome.fallback);
  }
  expectWindowAgrees(receipts, batch, false);
}

TEST(BatchOptimizeCancel, StopsEarlyAndSaysSo) {
  BenchShapedLibrary library{{.materials = 500, .norms = 20, .receipts = 600}};
  std::vector<BatchItem> items;
  for (const auto& [id, ref] : library.receipts->entries())
    items.push_back(batchItem(static_cast<const Receipt&>(*ref.get())));
  std::atomic<bool> cancel{true};
  EXPECT_TRUE(optimizeBatch(items, 3, {}, &cancel).cancelled);

  cancel = false;
  std::atomic<std::size_t> highest{0};
  const BatchResult stopped = optimizeBatch(
      items, 2,
      [&](std::size_t done) {
        highest = std::max(highest.load(), done);
        cancel = true;
      },
      &cancel);
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_LT(highest.load(), items.size());
  EXPECT_EQ(stopped.outcomes.size(), items.size());

  cancel = false;
  std::atomic<std::size_t> last{0};
  const BatchResult whole = optimizeBatch(
      items, 2, [&](std::size_t done) { last = std::max(last.load(), done); }, &cancel);
  EXPECT_FALSE(whole.cancelled);
  EXPECT_EQ(last.load(), items.size());
}

} // namespace
