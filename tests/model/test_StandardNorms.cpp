#include "Cp1251.h"
#include "Storages.h"
#include "StandardNorms.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A made-up envelope, not a standard's: the format's fixture.
const char* const Row = "Проба, тип 1;Проба, табл. 9;2-8;3-12;5-18;8-24;12-32;18-42;"
                        "28-56;40-70;50-80;60-90;100;до 2,5 %";

std::string rowWith(int sieve, const std::string& bounds) {
  std::string row = Row;
  std::size_t at = 0;
  for (int i = 0; i < 2 + sieve; ++i)
    at = row.find(';', at) + 1;
  return row.replace(at, row.find(';', at) - at, bounds);
}

} // namespace

TEST(StandardNormsTest, ReadsRowsAndSkipsComments) {
  const auto read = parseStandardNorms(std::string("# заголовок\n\n") + Row + "\r\n" +
                                       "Проба, тип 2;Проба;0;0;0;0;0;0;0;0;0;100;100\n");
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.norms.size(), 2u);
  const StandardNorm& norm = read.norms[0];
  EXPECT_EQ(norm.name, cp1251("Проба, тип 1"));
  EXPECT_EQ(norm.source, cp1251("Проба, табл. 9"));
  EXPECT_EQ(norm.state.lower[0], 2);
  EXPECT_EQ(norm.state.upper[0], 8);
  EXPECT_EQ(norm.state.lower[10], 100);
  EXPECT_EQ(norm.state.upper[10], 100);
  EXPECT_EQ(norm.state.requirements[0], cp1251("до 2,5 %"));
  EXPECT_EQ(read.norms[1].state.upper[9], 100);
}

TEST(StandardNormsTest, RefusesWhatIsNoEnvelopeAndReadsNothing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {rowWith(3, "30-24"), "нижняя граница выше верхней на сите 0.63"},
      {rowWith(3, "2-10"), "проход убывает к ситу 0.63"},
      {rowWith(0, "2,5-8"), "не число от 0 до 100 на сите 0.071"},
      {rowWith(10, "100-101"), "не число от 0 до 100 на сите 40"},
      {rowWith(5, ""), "не число от 0 до 100 на сите 2.5"},
      {"Проба;Проба;1;2;3", "меньше полей"},
      {std::string(";") + std::string(Row).substr(std::string(Row).find(';')), "нет имени"},
  };
  for (const auto& [row, why] : cases) {
    const auto read = parseStandardNorms(std::string(Row) + "\n" + row + "\n");
    EXPECT_TRUE(read.norms.empty()) << row;
    EXPECT_EQ(read.errorLine, 2) << row;
    EXPECT_NE(read.error.find(why), std::string::npos) << read.error;
  }
}

// The file installed with the program: every row a valid envelope, each
// citing its table, no name twice.
TEST(StandardNormsTest, InstalledFileIsReadWhole) {
  const auto read = readStandardNormsFile(KORVELL_STANDARD_NORMS_FILE);
  ASSERT_EQ(read.error, "");
  std::set<std::string> names;
  for (const StandardNorm& norm : read.norms) {
    EXPECT_NE(norm.source.find(cp1251("табл.")), std::string::npos) << norm.source;
    EXPECT_TRUE(names.insert(norm.name).second) << norm.name;
  }
}

TEST(StandardNormsTest, AddsEachNameOnce) {
  NormStorage library;
  const auto read = parseStandardNorms(std::string(Row) + "\n" + rowWith(0, "0-8") + "\n");
  ASSERT_EQ(read.norms.size(), 2u);
  // The second row has the first one's name: one norm of that name in all.
  const auto ids = addStandardNorms(library, read.norms);
  ASSERT_EQ(ids.size(), 1u);
  const Norm& norm = *library.lookupTyped(ids[0]);
  EXPECT_EQ(norm.name(), cp1251("Проба, тип 1"));
  EXPECT_EQ(norm.lower()[5], 18);
  EXPECT_EQ(norm.upper()[5], 42);
  EXPECT_EQ(norm.requirements()[0], cp1251("до 2,5 %"));
  EXPECT_TRUE(addStandardNorms(library, read.norms).empty());
  EXPECT_EQ(library.entries().size(), 1u);
}
