// The resource image: layout, value widths, limits and the final write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "capture.h"
#include "compile.h"
#include "e2e.h"
#include "expected.h"
#include "image.h"
#include "output_files.h"
#include "reader.h"
#include "settings.h"

namespace {

// Drives the image functions directly and checks the bytes, counters and messages they leave. Each
// test creates an image, makes a first image_close_table call that only opens table 0, appends
// entries, and lets a later close, or image_write, append the table's directory. The image and its
// counters are shared state outside the fixture, so SetUp resets them and points the output name
// into a scratch directory.
class Image : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_scratch_dir();
    path = dir + "/out.ri";
    compile_reset();
    settings_reset();
    // The name is set after settings_reset so that the reset cannot undo it. A failed assertion
    // here keeps the test body from running.
    ASSERT_TRUE(set_name(settings_edit().output_name, path));
  }

  // The image bytes from offset to the write position.
  std::string body(int offset = RESFILE_HEADER_SIZE) {
    // The explicit length keeps zero bytes in the string. The offset must not lie past the write
    // position, or the negative difference turns into a huge size.
    return std::string(reinterpret_cast<const char*>(image_data()) + offset,
                       static_cast<size_t>(image_position() - offset));
  }

  OutputCapture capture_;  // the output of the test
  std::string dir;
  std::string path;
};

TEST_F(Image, WorkedExampleOfOneTableWithTwoEntries) {
  ASSERT_TRUE(image_create());
  EXPECT_EQ(image_close_table(), 0);
  ASSERT_TRUE(image_put_entry_value(WIDTH_AUTO, 5));
  const unsigned char ab[] = {'A', 'B', 0};
  ASSERT_TRUE(image_put_entry_bytes(ab, 3));
  ASSERT_TRUE(image_write());

  // The data fills 134 to 137, so the directory starts at 138, the value in the table's header
  // slot. Its words are 3, 134, 135 and 138: the entry count plus one, each entry's offset and the
  // end offset. An entry's length is the next offset minus its own, here 1 and 3.
  std::string expected = resource_header(1, {138}) +
                         bytes({0x05, 0x41, 0x42, 0x00, 0x03, 0x00, 0x86, 0x00, 0x87, 0x00, 0x8a, 0x00});
  ASSERT_EQ(expected.size(), 146u);
  EXPECT_EQ(read_file(path), expected);
  EXPECT_EQ(image_open_table(), 1);
  // Sizes are counted in directory words, not entries: two entries need a count word, two offsets
  // and an end offset.
  EXPECT_EQ(image_largest(), 4);
  EXPECT_EQ(image_total(), 4);
  EXPECT_EQ(image_position(), 146);
  EXPECT_EQ(g_err, "");
  EXPECT_EQ(g_out, "");
}

// With no table opened, image_write has nothing to close and adds no directory.
TEST_F(Image, NoTablesGivesTheBareHeader) {
  ASSERT_TRUE(image_create());
  ASSERT_TRUE(image_write());
  EXPECT_EQ(read_file(path), resource_header(0, {}));
  EXPECT_EQ(image_open_table(), 0);
  EXPECT_EQ(image_largest(), 0);
  EXPECT_EQ(image_total(), 0);
}

// An empty table has no end offset either, so its directory is one word and counts as 1 in the
// largest and the total.
TEST_F(Image, TableWithoutEntriesHasTheSingleWordZero) {
  ASSERT_TRUE(image_create());
  image_close_table();
  ASSERT_TRUE(image_write());
  EXPECT_EQ(read_file(path), resource_header(1, {134}) + bytes({0, 0}));
  EXPECT_EQ(image_open_table(), 1);
  EXPECT_EQ(image_largest(), 1);
  EXPECT_EQ(image_total(), 1);
}

TEST_F(Image, TwoEntriesAndAnEmptyTableCountLargestFourTotalFive) {
  ASSERT_TRUE(image_create());
  image_close_table();
  ASSERT_TRUE(image_put_entry_value(WIDTH_BYTE, 1));
  ASSERT_TRUE(image_put_entry_value(WIDTH_BYTE, 2));
  EXPECT_EQ(image_close_table(), 1);
  ASSERT_TRUE(image_write());
  EXPECT_EQ(image_open_table(), 2);
  EXPECT_EQ(image_largest(), 4);
  EXPECT_EQ(image_total(), 5);
  // Table 0: data 01 02 at 134, directory at 136 (3, 134, 135, 136);
  // table 1: directory at 144 holding 0.
  EXPECT_EQ(read_file(path), resource_header(2, {136, 144}) +
                                 bytes({0x01, 0x02, 0x03, 0x00, 0x86, 0x00, 0x87, 0x00, 0x88, 0x00,
                                        0x00, 0x00}));
}

TEST_F(Image, ValueWidths) {
  struct Case {
    int width;
    int value;
    std::string stored;
  };
  // WIDTH_AUTO stores 0 to 127 in one byte and other values, negative ones included, as a word
  // with the low byte first. WIDTH_BYTE keeps just the low byte, so 300 = 0x12c becomes 0x2c. The
  // unlisted width 7 is stored as a word.
  const Case cases[] = {
      {WIDTH_AUTO, 0, bytes({0x00})},         {WIDTH_AUTO, 127, bytes({0x7f})},
      {WIDTH_AUTO, 128, bytes({0x80, 0x00})}, {WIDTH_AUTO, 255, bytes({0xff, 0x00})},
      {WIDTH_AUTO, -1, bytes({0xff, 0xff})},  {WIDTH_AUTO, 300, bytes({0x2c, 0x01})},
      {WIDTH_AUTO, -32768, bytes({0x00, 0x80})},
      {WIDTH_BYTE, -1, bytes({0xff})},        {WIDTH_BYTE, 300, bytes({0x2c})},
      {WIDTH_WORD, 5, bytes({0x05, 0x00})},   {7, 1, bytes({0x01, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " value " << c.value);
    // Creating the image again moves the write position back to the end of the header, so body()
    // holds this case's bytes alone.
    ASSERT_TRUE(image_create());
    image_close_table();
    ASSERT_TRUE(image_put_entry_value(c.width, c.value));
    EXPECT_EQ(body(), c.stored);
    EXPECT_EQ(image_entry_count(), 1);
  }
}

TEST_F(Image, ListValueAppendsFurtherElementsToTheSameEntry) {
  ASSERT_TRUE(image_create());
  image_close_table();
  ASSERT_TRUE(image_put_entry_value(WIDTH_WORD, 0x1234));
  // image_put_value does not begin an entry, unlike image_put_entry_value, so the byte joins the
  // word before it.
  ASSERT_TRUE(image_put_value(WIDTH_BYTE, 0x56));
  EXPECT_EQ(image_entry_count(), 1);
  EXPECT_EQ(image_close_table(), 1);
  // One entry of three bytes: count 2, offset 134, end 137.
  EXPECT_EQ(body(), bytes({0x34, 0x12, 0x56, 0x02, 0x00, 0x86, 0x00, 0x89, 0x00}));
}

TEST_F(Image, EmptyStringIsAOneByteEntry) {
  ASSERT_TRUE(image_create());
  image_close_table();
  const unsigned char empty[] = {0};
  ASSERT_TRUE(image_put_entry_bytes(empty, 1));
  EXPECT_EQ(image_position(), 135);
}

TEST_F(Image, TwoHundredFiftySixEntriesFitAndTheNextIsRefused) {
  ASSERT_TRUE(image_create());
  image_close_table();
  for (int i = 0; i < 256; i++) {
    // image_begin_entry returns the entry count including the new entry, or -1 when the table is
    // full.
    ASSERT_EQ(image_begin_entry(), i + 1);
    ASSERT_TRUE(image_put_value(WIDTH_BYTE, i));
  }
  EXPECT_EQ(g_err, "");
  EXPECT_FALSE(image_put_entry_value(WIDTH_BYTE, 9));
  EXPECT_EQ(g_err, position_prefix() + "More than 256 entries in a table.\r\n");
  EXPECT_EQ(image_begin_entry(), -1);
  EXPECT_EQ(image_entry_count(), 256);
  EXPECT_EQ(image_position(), 134 + 256);  // nothing appended by the refusals

  EXPECT_EQ(image_close_table(), 1);
  EXPECT_EQ(image_largest(), 258);
  EXPECT_EQ(image_total(), 258);
  // Directory at 390: count 257, offsets 134..389, end offset 390.
  std::string dirwords = bytes({0x01, 0x01});
  // The loop gives 257 words: 256 offsets one byte apart, then the end offset 390 = 0x186, stored
  // as 86 01.
  for (int off = 134; off <= 390; off++) dirwords += bytes({off & 0xff, off >> 8});
  EXPECT_EQ(body(390), dirwords);
  EXPECT_EQ(image_data()[4], 390 & 0xff);
  EXPECT_EQ(image_data()[5], 390 >> 8);
}

TEST_F(Image, SixtyFourTablesFitAndTheSixtyFifthIsRefusedWhenClosed) {
  ASSERT_TRUE(image_create());
  EXPECT_EQ(image_close_table(), 0);
  // Each table holds one single-byte entry, so its directory takes three words and the total
  // reaches 192.
  for (int t = 0; t < 64; t++) {
    ASSERT_TRUE(image_put_entry_value(WIDTH_AUTO, t));
    ASSERT_EQ(image_close_table(), t + 1);
  }
  EXPECT_EQ(image_total(), 64 * 3);
  // The 65th table takes entries until it is closed.
  ASSERT_TRUE(image_put_entry_value(WIDTH_AUTO, 1));
  ASSERT_TRUE(image_put_entry_value(WIDTH_AUTO, 2));
  int position = image_position();
  EXPECT_EQ(g_err, "");

  EXPECT_EQ(image_close_table(), -1);
  std::string message = position_prefix() + "More than 64 tables.\r\n";
  EXPECT_EQ(g_err, message);
  // The refused close still counts its directory and empties the table.
  EXPECT_EQ(image_largest(), 4);
  EXPECT_EQ(image_total(), 64 * 3 + 4);
  EXPECT_EQ(image_entry_count(), 0);
  EXPECT_EQ(image_open_table(), 64);
  EXPECT_EQ(image_position(), position);

  // image_write closes the same table once more, now without entries, and
  // fails again: the file stays empty.
  EXPECT_FALSE(image_write());
  EXPECT_EQ(g_err, message + message);
  // The first refused close added 4 words for two entries, and the one inside image_write adds 1
  // for the emptied table: 192 + 4 + 1 = 197.
  EXPECT_EQ(image_total(), 64 * 3 + 4 + 1);
  EXPECT_EQ(image_largest(), 4);
  EXPECT_TRUE(file_exists(path));
  EXPECT_EQ(read_file(path), "");
}

TEST_F(Image, FileCanReachExactlyTheLimit) {
  ASSERT_TRUE(image_create());
  image_close_table();
  // One entry and its three-word directory: 134 + 16244 + 6 = 16384.
  std::vector<unsigned char> data(16244, 0x5a);
  ASSERT_TRUE(image_put_entry_bytes(data.data(), static_cast<int>(data.size())));
  ASSERT_TRUE(image_write());
  std::string file = read_file(path);
  ASSERT_EQ(file.size(), 16384u);
  // The directory at 16378 = 0x3ffa: count 2, offset 134, end 16378.
  EXPECT_EQ(file.substr(16378), bytes({0x02, 0x00, 0x86, 0x00, 0xfa, 0x3f}));
  // The slot at byte 4 holds the directory offset 0x3ffa, low byte first.
  EXPECT_EQ(file.substr(0, 6), bytes({0xfa, 0x01, 0x01, 0x00, 0xfa, 0x3f}));
  EXPECT_EQ(g_err, "");
}

TEST_F(Image, ValueNeedsTwoFreeBytes) {
  const std::string too_big = position_prefix() + "Output file too big.\r\n";
  std::vector<unsigned char> data(RESFILE_MAX_SIZE, 0);

  // Two bytes free: a word fits and fills the image.
  ASSERT_TRUE(image_create());
  image_close_table();
  // The write position is now 16382, two bytes short of the limit.
  ASSERT_TRUE(image_put_entry_bytes(data.data(), 16382 - 134));
  ASSERT_TRUE(image_put_value(WIDTH_WORD, 0x1234));
  EXPECT_EQ(image_position(), 16384);
  EXPECT_FALSE(image_put_value(WIDTH_BYTE, 0));
  EXPECT_EQ(g_err, too_big);

  // One byte free: even a one-byte value is refused, and nothing moves.
  g_err.clear();
  ASSERT_TRUE(image_create());
  image_close_table();
  ASSERT_TRUE(image_put_entry_bytes(data.data(), 16383 - 134));
  // Either width would store 5 in the one free byte, but the room check asks for two bytes
  // whatever the width.
  for (int width : {WIDTH_AUTO, WIDTH_BYTE}) {
    EXPECT_FALSE(image_put_value(width, 5));
    EXPECT_EQ(image_position(), 16383);
  }
  EXPECT_EQ(g_err, too_big + too_big);
  // As an entry value, the refused value leaves its entry counted.
  g_err.clear();
  EXPECT_FALSE(image_put_entry_value(WIDTH_AUTO, 5));
  EXPECT_EQ(g_err, too_big);
  // The entry is begun before its value is checked, so the refused value counts beside the entry
  // of bytes.
  EXPECT_EQ(image_entry_count(), 2);
}

TEST_F(Image, RefusedBytesLeaveAnEntryOfLengthZero) {
  ASSERT_TRUE(image_create());
  image_close_table();
  std::vector<unsigned char> data(RESFILE_MAX_SIZE, 0x11);
  // The length is one byte more than the room after the header.
  EXPECT_FALSE(image_put_entry_bytes(data.data(), RESFILE_MAX_SIZE - 134 + 1));
  EXPECT_EQ(g_err, position_prefix() + "Output file too big.\r\n");
  EXPECT_EQ(image_entry_count(), 1);
  EXPECT_EQ(image_position(), 134);
  ASSERT_TRUE(image_put_entry_value(WIDTH_AUTO, 5));
  EXPECT_EQ(image_close_table(), 1);
  // Count 3, entry 0 at 134 (length 0), entry 1 at 134, end 135.
  EXPECT_EQ(body(), bytes({0x05, 0x03, 0x00, 0x86, 0x00, 0x86, 0x00, 0x87, 0x00}));
}

TEST_F(Image, CloseRefusedWhenTheDirectoryDoesNotFit) {
  ASSERT_TRUE(image_create());
  image_close_table();
  std::vector<unsigned char> data(RESFILE_MAX_SIZE, 0);
  // Position 16379 leaves 5 bytes; the directory needs 6.
  ASSERT_TRUE(image_put_entry_bytes(data.data(), 16379 - 134));
  EXPECT_EQ(image_close_table(), -1);
  EXPECT_EQ(g_err, position_prefix() + "Output file too big.\r\n");
  EXPECT_EQ(image_position(), 16379);
  EXPECT_EQ(image_open_table(), 0);
  // The refused close has already counted the three words of the directory it could not store.
  EXPECT_EQ(image_largest(), 3);
  EXPECT_EQ(image_total(), 3);
  EXPECT_EQ(image_data()[4], 0);  // no slot stored
  // The write closes again: an empty table needs 2 bytes, which fit.
  ASSERT_TRUE(image_write());
  std::string file = read_file(path);
  ASSERT_EQ(file.size(), 16381u);
  EXPECT_EQ(file.substr(0, 6), bytes({0xfa, 0x01, 0x01, 0x00, 16379 & 0xff, 16379 >> 8}));
  EXPECT_EQ(file.substr(16379), bytes({0x00, 0x00}));
}

TEST_F(Image, CreateFailureIsReported) {
  // The parent directory does not exist, so the file cannot be created.
  std::string bad = dir + "/missing/out.ri";
  ASSERT_TRUE(set_name(settings_edit().output_name, bad));
  EXPECT_FALSE(image_create());
  EXPECT_EQ(g_err, "Cannot create ouput file '" + bad + "'.\r\n");
  EXPECT_FALSE(file_exists(bad));
}

// An existing file stays whole while the image is made and written, since
// an include file could still turn out to be that file; the image takes its
// place when the compile ends.
TEST_F(Image, CreateReplacesAnExistingFileWhenTheCompileEnds) {
  write_file(path, std::string(500, 'x'));
  ASSERT_TRUE(image_create());
  ASSERT_TRUE(image_write());
  EXPECT_EQ(read_file(path), std::string(500, 'x'));
  ASSERT_TRUE(outfile_commit());
  EXPECT_EQ(read_file(path), resource_header(0, {}));
}

// A write that falls short (here under a file-size limit, in a child so the
// limit does not touch the test program) is reported and the file deleted.
TEST_F(Image, ShortWriteDeletesTheFile) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default this signal would kill the child at the size limit; ignored, it lets the write
    // fail with an error instead.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl;
    // The complete file would take 134 + 1 + 6 = 141 bytes, so a limit of 100 cuts the write
    // short.
    rl.rlim_cur = rl.rlim_max = 100;
    setrlimit(RLIMIT_FSIZE, &rl);
    // The child leaves through _exit so that it does not run the test program's exit handlers.
    // Each status names the step that went wrong, and 0 means the expected message was reported.
    if (!image_create()) _exit(2);
    image_close_table();
    if (!image_put_entry_value(WIDTH_AUTO, 5)) _exit(3);
    if (image_write()) _exit(4);
    _exit(g_err == "Write error on output file.\r\n" ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The exit status has a meaning only if the child exited by itself and was not killed by a
  // signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(file_exists(path));
}

}  // namespace
