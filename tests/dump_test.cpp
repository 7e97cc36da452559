// The resource file loader, its read operations and the -dump listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "capture.h"
#include "dump.h"
#include "loader.h"
#include "e2e.h"
#include "expected.h"
#include "settings.h"

namespace {

// The 146-byte file of one table: entry 0 the number 5, entry 1 "AB".
std::string worked_example() {
  return resource_header(1, {138}) +
         bytes({0x05, 0x41, 0x42, 0x00, 0x03, 0x00, 0x86, 0x00, 0x87, 0x00, 0x8a, 0x00});
}

const char RULE[] = "\r\n========================================\r\n";

const std::string WORKED_LISTING = std::string(RULE) +
                                   "table 0 of 1:\r\n\r\n"
                                   "entry 0 of 3  start  134  length   1  05\r\n"
                                   "entry 1 of 3  start  135  length   3  41 42 00\r\n";

// The verbose lines of the table slots from first to 64 when all of them
// are 0.
std::string zero_slot_lines(int first = 1) {
  std::string lines;
  for (int offset = 4 + 2 * first; offset <= 132; offset += 2)
    lines += std::to_string(offset) + " / table " + std::to_string(offset / 2 - 2) + ": 00 00\t0\r\n";
  return lines;
}

class Dump : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_scratch_dir();
    path = dir + "/x.ri";
    settings_reset();
    ASSERT_TRUE(set_name(settings_edit().output_name, path));
  }

  // Writes the file and lists it.
  void dump(const std::string& file, bool verbose = false) {
    write_file(path, file);
    settings_edit().verbose = verbose;
    g_out.clear();
    g_err.clear();
    resfile_dump();
  }

  // The damage message for the file under test.
  std::string damaged(const std::string& what) {
    return "Resource file " + path + " is damaged: " + what + ".\r\n";
  }

  OutputCapture capture_;  // the output of the test
  std::string dir;
  std::string path;
};

TEST_F(Dump, WorkedExample) {
  dump(worked_example());
  EXPECT_EQ(g_out, WORKED_LISTING);
  EXPECT_EQ(g_err, "");
}

TEST_F(Dump, WorkedExampleVerbose) {
  dump(worked_example(), true);
  std::string expected =
      "0: fa significator\r\n"
      "1: 01 version\r\n"
      "2: 01 00\t1 num tables\r\n"
      "4 / table 0: 8a 00\t138\r\n" +
      zero_slot_lines() + WORKED_LISTING;
  EXPECT_EQ(g_out, expected);
  EXPECT_EQ(g_err, "");
}

TEST_F(Dump, VerboseSlotWordsPrintSigned) {
  // A table count of 0x8001 is shown by the header lines as a signed word;
  // the listing then refuses it.
  std::string file = resource_header(0, {0xfffe}) + std::string(2, '\0');
  file[2] = 0x01;
  file[3] = static_cast<char>(0x80);
  dump(file, true);
  std::string expected =
      "0: fa significator\r\n"
      "1: 01 version\r\n"
      "2: 01 80\t-32767 num tables\r\n"
      "4 / table 0: fe ff\t-2\r\n" +
      zero_slot_lines();
  EXPECT_EQ(g_out, expected);
  EXPECT_EQ(g_err, damaged("the table count 32769 is too large"));
}

TEST_F(Dump, EntriesOfEveryLengthAndAnEmptyTable) {
  // Table 0: entries of length 0 (134), 1 (134: 05), 2 (135: ff ff),
  // 2 (137: 34 12) and 3 (139: 41 42 00); its directory at 142 holds
  // count 6, the five offsets and the end offset 142. Table 1 has no
  // entries: its directory at 156 is the word 0.
  std::string file = resource_header(2, {142, 156}) +
                     bytes({0x05, 0xff, 0xff, 0x34, 0x12, 0x41, 0x42, 0x00,
                            0x06, 0x00, 0x86, 0x00, 0x86, 0x00, 0x87, 0x00, 0x89, 0x00, 0x8b, 0x00,
                            0x8e, 0x00, 0x00, 0x00});
  ASSERT_EQ(file.size(), 158u);
  dump(file);
  EXPECT_EQ(g_out, std::string(RULE) +
                       "table 0 of 2:\r\n\r\n"
                       "entry 0 of 6  start  134  length   0 \r\n"
                       "entry 1 of 6  start  134  length   1  05\r\n"
                       "entry 2 of 6  start  135  length   2  ff ff  #-1\r\n"
                       "entry 3 of 6  start  137  length   2  34 12  #4660\r\n"
                       "entry 4 of 6  start  139  length   3  41 42 00\r\n" +
                       RULE + "table 1 of 2:\r\n\r\n");
  EXPECT_EQ(g_err, "");

  // The header lines of -v: the count 2 as its two bytes, low first, and
  // the two directory offsets.
  dump(file, true);
  EXPECT_EQ(g_out.substr(0, g_out.find(RULE)), "0: fa significator\r\n"
                                                 "1: 01 version\r\n"
                                                 "2: 02 00\t2 num tables\r\n"
                                                 "4 / table 0: 8e 00\t142\r\n"
                                                 "6 / table 1: 9c 00\t156\r\n" +
                                                     zero_slot_lines(2));

  // The read operations on the same file.
  ASSERT_EQ(resfile_load(path.c_str()), 0);
  EXPECT_EQ(resfile_value(-1, -1), 2);
  EXPECT_EQ(resfile_value(0, -1), 6);
  EXPECT_EQ(resfile_value(1, -1), 0);
  EXPECT_EQ(resfile_value(0, 1), 5);
  EXPECT_EQ(resfile_value(0, 2), 0xffff);
  EXPECT_EQ(resfile_value(0, 3), 0x1234);
  EXPECT_EQ(resfile_value(0, 4), 0x4241);  // a longer entry gives its first word
  int length = -1;
  EXPECT_EQ(resfile_locate(-1, 7, &length), 2);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(resfile_locate(0, -1, &length), 6);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(resfile_locate(0, 4, &length), 139);
  EXPECT_EQ(length, 3);
  // Past the last entry the index stops at the end offset: length 0.
  EXPECT_EQ(resfile_locate(0, 5, &length), 142);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(resfile_locate(0, 200, &length), 142);
  EXPECT_EQ(length, 0);
  // A table past the last is clamped to the last one.
  EXPECT_EQ(resfile_locate(9, -1, &length), 0);
  EXPECT_EQ(resfile_locate(-5, -1, &length), 2);
}

TEST_F(Dump, DirectoryWordClamping) {
  write_file(path, worked_example());
  ASSERT_EQ(resfile_load(path.c_str()), 0);
  struct Case {
    int offset, index, word;
  };
  const Case cases[] = {
      {2, -1, 1},  {2, -9, 1},  {2, 0, 138}, {2, 5, 138},
      {138, -1, 3}, {138, -2, 3}, {138, 0, 134}, {138, 1, 135}, {138, 2, 138}, {138, 3, 138},
      {138, 32767, 138},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " index " << c.index);
    EXPECT_EQ(resfile_dir_word(c.offset, c.index), c.word);
  }
  EXPECT_EQ(resfile_size(), 146);
  EXPECT_EQ(resfile_data()[134], 5);
}

// Long entries are listed as text made in pieces of a few hundred
// characters; lines of every length from 300 to 320 bytes end their pieces
// at every place. Entry j of the one table holds bytes j + i for i from 0.
TEST_F(Dump, LongEntryLinesOfManyLengths) {
  std::vector<std::string> entries;
  for (int length = 300; length <= 320; length++) {
    std::string e;
    for (int i = 0; i < length; i++) e += static_cast<char>((length - 300 + i) & 0xff);
    entries.push_back(e);
  }
  dump(resource_file({entries}));
  std::string expected = std::string(RULE) + "table 0 of 1:\r\n\r\n";
  int start = 134;  // after the file header
  for (size_t j = 0; j < entries.size(); j++) {
    char head[64];
    std::snprintf(head, sizeof head, "entry %zu of %zu  start %4d  length %3zu ", j, entries.size() + 1, start,
                  entries[j].size());
    expected += head;
    for (unsigned char b : entries[j]) {
      char hex[8];
      std::snprintf(hex, sizeof hex, " %02x", b);
      expected += hex;
    }
    expected += "\r\n";
    start += static_cast<int>(entries[j].size());
  }
  EXPECT_EQ(g_out, expected);
  EXPECT_EQ(g_err, "");
}

TEST_F(Dump, OneTableWithoutEntries) {
  dump(resource_header(1, {134}) + bytes({0, 0}));
  EXPECT_EQ(g_out, std::string(RULE) + "table 0 of 1:\r\n\r\n");
  EXPECT_EQ(g_err, "");
}

TEST_F(Dump, FilesThatAreRefused) {
  std::string bad_significator = worked_example();
  bad_significator[0] = static_cast<char>(0xfb);
  std::string bad_version = worked_example();
  bad_version[1] = 2;
  const std::string files[] = {
      resource_header(0, {}),           // 134 bytes: no tables
      worked_example().substr(0, 10),   // far too short
      "",                               // empty
      bad_significator,
      bad_version,
  };
  const std::string message = "Unable to load resource file " + path + "\r\n";
  for (const std::string& file : files) {
    SCOPED_TRACE(testing::Message() << "size " << file.size());
    dump(file, true);
    EXPECT_EQ(g_out, "");
    EXPECT_EQ(g_err, message);
    EXPECT_EQ(resfile_load(path.c_str()), -1);
  }
  // The smallest file taken has 135 bytes.
  dump(resource_header(0, {}) + bytes({0x77}));
  EXPECT_EQ(g_out, "");
  EXPECT_EQ(g_err, "");
}

TEST_F(Dump, MissingFileIsRefused) {
  resfile_dump();
  EXPECT_EQ(g_out, "");
  EXPECT_EQ(g_err, "Unable to load resource file " + path + "\r\n");
  EXPECT_EQ(resfile_size(), 0);
}

TEST_F(Dump, OnlyTheFirst16384BytesAreLoaded) {
  // The worked example followed by filler up to 20000 bytes lists as before.
  dump(worked_example() + std::string(20000 - 146, '\x99'));
  EXPECT_EQ(g_out, WORKED_LISTING);
  EXPECT_EQ(g_err, "");
  EXPECT_EQ(resfile_size(), 16384);

  // An entry that runs past byte 16384 is past the loaded bytes, even though
  // the file goes on: one table, entry 0 from 134 to the end offset 16386,
  // whose directory the file holds at 140.
  std::string file = resource_header(1, {136}) + bytes({0xaa, 0xbb, 0x02, 0x00, 0x86, 0x00, 0x02, 0x40});
  file += std::string(20000 - file.size(), '\0');
  dump(file);
  EXPECT_EQ(g_out, std::string(RULE) + "table 0 of 1:\r\n\r\n");
  EXPECT_EQ(g_err, damaged("table 0 entry 0 lies outside the file"));
}

TEST_F(Dump, EntryEndingAtTheLastLoadedByte) {
  // One entry filling the file up to byte 16384; its directory sits at 134,
  // before the data: count 2, offset 140, end 16384.
  std::string file = resource_header(1, {134}) + bytes({0x02, 0x00, 0x8c, 0x00, 0x00, 0x40});
  file += std::string(16384 - file.size(), '\x01');
  dump(file);
  std::string expected = std::string(RULE) + "table 0 of 1:\r\n\r\n" +
                         "entry 0 of 2  start  140  length 16244 ";
  for (int k = 0; k < 16244; k++) expected += " 01";
  expected += "\r\n";
  EXPECT_EQ(g_out, expected);
  EXPECT_EQ(g_err, "");
}

TEST_F(Dump, DamagedFilesStopTheListing) {
  struct Case {
    const char* what;   // the fault
    int offset;         // where the worked example is changed
    int word;           // the word written there
    const char* listed; // entry lines printed before the fault
    const char* message;
  };
  const std::string heading = std::string(RULE) + "table 0 of 1:\r\n\r\n";
  const std::string entry0 = "entry 0 of 3  start  134  length   1  05\r\n";
  const Case cases[] = {
      {"slot far past the end", 4, 0x2000, "", "table 0 lies outside the file"},
      {"slot on the last byte", 4, 145, "", "table 0 lies outside the file"},
      {"slot whose directory runs past the end", 4, 144, "",
       "the entry directory of table 0 is too large"},
      {"count word past the loaded directory", 138, 4, "",
       "the entry directory of table 0 is too large"},
      {"huge count word", 138, 0xffff, "", "the entry directory of table 0 is too large"},
      {"entry start past the end", 140, 0x0200, "", "table 0 entry 0 lies outside the file"},
      {"end before start", 142, 0x0080, "", "table 0 entry 0 ends before it starts"},
      {"end offset past the end", 144, 0x1000, "entry 0", "table 0 entry 1 lies outside the file"},
      {"end offset one past the end", 144, 147, "entry 0", "table 0 entry 1 lies outside the file"},
      {"table count too large", 2, 65, nullptr, "the table count 65 is too large"},
      {"huge table count", 2, 0xffff, nullptr, "the table count 65535 is too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = worked_example();
    file[c.offset] = static_cast<char>(c.word & 0xff);
    file[c.offset + 1] = static_cast<char>(c.word >> 8);
    dump(file);
    std::string listed = c.listed == nullptr ? "" : heading + (*c.listed ? entry0 : "");
    EXPECT_EQ(g_out, listed);
    EXPECT_EQ(g_err, damaged(c.message));
  }
}

TEST_F(Dump, EntryEndingExactlyAtTheFileEndIsWhole) {
  // The end offset 146 equals the file size: entry 1 has length 11 and
  // reaches the last byte. Not damaged.
  std::string file = worked_example();
  file[144] = static_cast<char>(146);
  dump(file);
  EXPECT_EQ(g_out, std::string(RULE) + "table 0 of 1:\r\n\r\n" +
                       "entry 0 of 3  start  134  length   1  05\r\n"
                       "entry 1 of 3  start  135  length  11  41 42 00 03 00 86 00 87 00 "
                       "92 00\r\n");
  EXPECT_EQ(g_err, "");
}

TEST_F(Dump, EmptyLastEntryAtTheFileEndIsWhole) {
  // The directory sits at 134, before the data: count 3, entry 0 at 142,
  // entry 1 and the end offset at 143, the file size. Entry 1 starts at the
  // end of the file with length 0. Not damaged.
  std::string file = resource_header(1, {134}) + bytes({0x03, 0x00, 0x8e, 0x00, 0x8f, 0x00, 0x8f, 0x00, 0x05});
  ASSERT_EQ(file.size(), 143u);
  dump(file);
  EXPECT_EQ(g_out, std::string(RULE) + "table 0 of 1:\r\n\r\n" +
                       "entry 0 of 3  start  142  length   1  05\r\n"
                       "entry 1 of 3  start  143  length   0 \r\n");
  EXPECT_EQ(g_err, "");
}

TEST_F(Dump, TruncatedDirectory) {
  // The worked example cut after its entry 1 offset: the end offset is gone.
  dump(worked_example().substr(0, 144));
  EXPECT_EQ(g_out, std::string(RULE) + "table 0 of 1:\r\n\r\n");
  EXPECT_EQ(g_err, damaged("the entry directory of table 0 is too large"));
}

TEST_F(Dump, DamageInALaterTableKeepsTheEarlierListing) {
  // 64 tables named, but only table 0 exists: the empty slot 1 points at
  // offset 0, where the word 01fa is read as a count of 506.
  std::string file = worked_example();
  file[2] = 64;
  dump(file);
  std::string expected = WORKED_LISTING;
  expected.replace(expected.find("of 1:"), 5, "of 64:");
  expected += std::string(RULE) + "table 1 of 64:\r\n\r\n";
  EXPECT_EQ(g_out, expected);
  EXPECT_EQ(g_err, damaged("the entry directory of table 1 is too large"));
}

// Damage in a table that is not the last: the listing stops right there,
// whether the directory or an entry is damaged, and none of the sound
// tables after it is listed.
//   two tables: table 0 holds 05 at 134 and 41 42 00 at 135, its directory
//     at 138 (count 3, 134, 135, end 138); table 1 holds 07 at 146, its
//     directory at 147 (count 2, 146, end 147); 153 bytes.
//   three tables: table 0 holds 05 at 134, its directory at 135 (count 2,
//     134, end 135); table 1 holds 41 42 00 at 141 and 06 at 144, its
//     directory at 145 (count 3, 141, 144, end 145); table 2 holds 07 at
//     153, its directory at 154 (count 2, 153, end 154); 160 bytes.
TEST_F(Dump, DamageBeforeTheLastTableEndsTheListing) {
  const std::string two = resource_file({{"\x05", std::string("AB\0", 3)}, {"\x07"}});
  const std::string three = resource_file({{"\x05"}, {std::string("AB\0", 3), "\x06"}, {"\x07"}});
  ASSERT_EQ(two.size(), 153u);
  ASSERT_EQ(three.size(), 160u);
  const std::string two_table0 = std::string(RULE) + "table 0 of 2:\r\n\r\n";
  const std::string three_table0 = std::string(RULE) + "table 0 of 3:\r\n\r\n" +
                                   "entry 0 of 2  start  134  length   1  05\r\n";
  const std::string three_table1 = std::string(RULE) + "table 1 of 3:\r\n\r\n";
  struct Case {
    const char* what;
    const std::string& file;
    int offset;  // where the file is changed
    int word;    // the word written there
    std::string listed;
    const char* message;
  };
  const Case cases[] = {
      {"count word of table 0 too large", two, 138, 0xffff, two_table0,
       "the entry directory of table 0 is too large"},
      {"entry 0 of table 0 past the end", two, 140, 0x0200, two_table0, "table 0 entry 0 lies outside the file"},
      {"end offset of table 0 past the end", two, 144, 0x1000,
       two_table0 + "entry 0 of 3  start  134  length   1  05\r\n", "table 0 entry 1 lies outside the file"},
      {"slot of table 1 past the end", three, 6, 0x2000, three_table0 + three_table1,
       "table 1 lies outside the file"},
      {"end offset of table 1 before its last entry", three, 151, 143,
       three_table0 + three_table1 + "entry 0 of 3  start  141  length   3  41 42 00\r\n",
       "table 1 entry 1 ends before it starts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dump(patched(c.file, static_cast<size_t>(c.offset), {c.word & 0xff, c.word >> 8}));
    EXPECT_EQ(g_out, c.listed);
    EXPECT_EQ(g_err, damaged(c.message));
  }
}

TEST_F(Dump, ProgramListsAndEndsWithStatusOne) {
  write_file(dir + "/x.ri", worked_example());
  RunResult r = run_program(TABFORGE_EXE, {"-dump", "x.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, WORKED_LISTING);
  EXPECT_EQ(r.err, "");

  r = run_program(TABFORGE_EXE, {"-dump", "y.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Unable to load resource file y.ri\r\n");
}

TEST_F(Dump, CompiledFileListsAsItWasBuilt) {
  // The worked example as a source: one labelled table, the number 5 and the
  // string AB.
  write_file(dir + "/x.src", "table MAIN\n- 5\n- \"AB\"\n");
  RunResult compiled = run_program(TABFORGE_EXE, {"-f", "a", "-new", "x.src"}, dir);
  EXPECT_EQ(compiled.status, 0) << compiled.err;
  EXPECT_EQ(read_file(dir + "/x.ri"), worked_example());
  RunResult r = run_program(TABFORGE_EXE, {"-dump", "x.src"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, WORKED_LISTING);
  EXPECT_EQ(r.err, "");
}

}  // namespace
