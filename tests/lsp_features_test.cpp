// The features of the language server over a small project, driven in
// process through Server::handle as an editor drives it: every request's
// exact reply, worked out by hand from the language's rules. The project
// is a source with a glyph, a table whose entries differ between its two
// configurations, a key sequence and a font map, and two include files;
// beside it a source that stops at an error in its middle, an empty one,
// and one that nothing includes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"
#include "server.h"

using nlohmann::json;

namespace {

// main.src, line by line from 0 (columns from 0):
//   0-2 three lines of comment, of 55, 52 and 12 characters
//   3 glyph 16 "ar"            16 at 6-8, the alias 9-13
//   4-9 the rows "X   " "XX  " "XXX " "XX  " "X   " "    ": 8 12 14 12 8 0,
//       the bytes 8C EC 80; each row at 2-8
//  10 table MENU               MENU at 6-10: table 0
//  11   M_OPEN "^/arOpen"      M_OPEN 2-8 (entry 0); the string 9-19, ^/ar
//                              10-14: 10 4F 70 65 6E 00, 6 bytes
//  12   M_WIDE _a 40           M_WIDE 2-8 (entry 1), _a 9-11, 40 12-14
//  13          _b 300          _b 9-11, 300 12-15: a stores 28, b 2C 01
//  14   M_KEY key "^!M_OPEN`^M"  M_KEY 2-7 (entry 2), key 8-11, the string
//                              12-25: ^! 13-15, M_OPEN 15-21, ` 21, ^M
//                              22-24: 30 00 0D 00
//  15   FONT list8 fontmap .   FONT 2-6 (entry 3), list8 7-12, fontmap
//                              13-20, . 21-22: 768 bytes
//  16 include "texts.inc"      the name 9-18
//  17 include "keys.inc"       the name 9-17
const char* const MAIN_SRC =
    "# The project of the feature tests: two configurations,\n"
    "# a and b, and two include files, each included once\n"
    "# from here.\n"
    "glyph 16 \"ar\"\n  \"X   \"\n  \"XX  \"\n  \"XXX \"\n  \"XX  \"\n  \"X   \"\n  \"    \"\n"
    "table MENU\n"
    "  M_OPEN \"^/arOpen\"\n"
    "  M_WIDE _a 40\n"
    "         _b 300\n"
    "  M_KEY key \"^!M_OPEN`^M\"\n"
    "  FONT list8 fontmap .\n"
    "include \"texts.inc\"\n"
    "include \"keys.inc\"\n";
// texts.inc: TEXTS (table 1) at 0:6-11, T_HELLO at 1:2-9, T_BACK at 2:2-8.
const char* const TEXTS_INC = "table TEXTS\n  T_HELLO \"Hello\"\n  T_BACK M_WIDE\n";
// keys.inc: KEYS (table 2) at 0:6-10, K_OPEN at 1:2-8, and in its key
// sequence "^!M_OPEN`" (13-24) the label M_OPEN at 16-22.
const char* const KEYS_INC = "table KEYS\n  K_OPEN key \"^!M_OPEN`\"\n";
// other.src, which nothing includes and the editor does not open: OTHER
// at 0:6-11, O_ONE at 1:2-7.
const char* const OTHER_SRC = "table OTHER\n  O_ONE 1\n";
// bad.src: three lines of comment, then the table T (3:6-7) with KA 1
// (KA 4:2-4, 1 at 4:5-6), and KB NOPE (KB 5:2-4, NOPE 5:5-9), where the
// compile stops: KC on line 6 is never read.
const char* const BAD_SRC = "# one\n# two\n# three\ntable T\n  KA 1\n  KB NOPE\n  KC 2\n";

// The token types of the legend, and its one modifier.
enum { KEYWORD, TABLE, ENTRY, NUMBER, STRING, ESCAPE, OPERATOR, COMMENT, GLYPH_ROW };
constexpr int DECLARATION = 1;

json position(int line, int character) { return {{"line", line}, {"character", character}}; }

json range(int l1, int c1, int l2, int c2) { return {{"start", position(l1, c1)}, {"end", position(l2, c2)}}; }

json markdown(const std::string& text) { return {{"kind", "markdown"}, {"value", text}}; }

// Semantic tokens from their absolute places: line, character, length,
// type, modifiers; encoded relative to the one before, as the protocol
// sends them.
json tokens(const std::vector<std::vector<int>>& absolute) {
  json data = json::array();
  int line = 0, character = 0;
  for (const std::vector<int>& t : absolute) {
    data.push_back(t[0] - line);
    data.push_back(t[0] == line ? t[1] - character : t[1]);
    for (size_t i = 2; i < 5; i++) data.push_back(t[i]);
    line = t[0];
    character = t[1];
  }
  return {{"data", data}};
}

class LspFeatures : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = make_scratch_dir();
    write_file(root_ + "/main.src", MAIN_SRC);
    write_file(root_ + "/texts.inc", TEXTS_INC);
    write_file(root_ + "/keys.inc", KEYS_INC);
    write_file(root_ + "/other.src", OTHER_SRC);
    write_file(root_ + "/bad.src", BAD_SRC);
  }

  // The messages the server sends for m, parsed.
  std::vector<json> send(const json& m) {
    std::vector<json> out;
    for (const std::string& body : server_.handle(m.dump())) out.push_back(json::parse(body));
    return out;
  }

  std::string uri(const std::string& file) const { return "file://" + root_ + "/" + file; }

  // initialize with these options; what the server sent besides its reply.
  std::vector<json> initialize(const json& options = json::object()) {
    std::vector<json> out = send({{"jsonrpc", "2.0"},
                                  {"id", 1},
                                  {"method", "initialize"},
                                  {"params",
                                   {{"rootUri", "file://" + root_},
                                    {"capabilities", json::object()},
                                    {"initializationOptions", options}}}});
    out.erase(out.begin());
    return out;
  }

  void open(const std::string& file, const std::string& text) {
    send({{"jsonrpc", "2.0"},
          {"method", "textDocument/didOpen"},
          {"params", {{"textDocument", {{"uri", uri(file)}, {"languageId", "tabforge"}, {"version", 1}, {"text", text}}}}}});
  }

  // The result of a request about file, with more parameters.
  json ask(const std::string& method, const std::string& file, const json& more = json::object()) {
    json params = more;
    if (!file.empty()) params["textDocument"] = {{"uri", uri(file)}};
    std::vector<json> out = send({{"jsonrpc", "2.0"}, {"id", ++id_}, {"method", method}, {"params", params}});
    EXPECT_FALSE(out.empty()) << method;
    if (out.empty()) return nullptr;
    EXPECT_EQ(out[0]["id"], id_) << out[0].dump();
    EXPECT_TRUE(out[0].contains("result")) << out[0].dump();
    return out[0]["result"];
  }

  json at(const std::string& method, const std::string& file, int line, int character) {
    return ask(method, file, {{"position", position(line, character)}});
  }

  // The project checked in both configurations, main.src open.
  void open_project() {
    initialize();
    open("main.src", MAIN_SRC);
  }

  std::string root_;
  Server server_;
  int id_ = 1;
};

// The hover of M_WIDE, whose value each configuration gives another size.
const char* const M_WIDE_HOVER =
    "configuration a:\n\nentry 1 of table MENU, RES_M_WIDE = 1\n\n```\nsize: 1 byte\nbytes: 28\n```\n\n"
    "configuration b:\n\nentry 1 of table MENU, RES_M_WIDE = 1\n\n```\nsize: 2 bytes\nbytes: 2C 01\n```";

TEST_F(LspFeatures, InlayHintsGiveEachLabelsNumberAndEachValuesSizeInTheRangeAsked) {
  open_project();
  json whole = ask("textDocument/inlayHint", "main.src", {{"range", range(0, 0, 18, 0)}});
  // Compared without their tooltips, which the test after the table shows.
  const struct {
    int line, character;
    const char* label;
  } expect[] = {
      {10, 10, "= 0"},  {11, 8, "= 0"},  {11, 19, "6 bytes"}, {12, 8, "= 1"},  {13, 15, "a: 1 byte, b: 2 bytes"},
      {14, 7, "= 2"},   {14, 25, "4 bytes"}, {15, 6, "= 3"}, {15, 22, "768 bytes"},
  };
  ASSERT_EQ(whole.size(), std::size(expect)) << whole.dump();
  for (size_t i = 0; i < whole.size(); i++) {
    EXPECT_EQ(whole[i]["position"], position(expect[i].line, expect[i].character)) << i;
    EXPECT_EQ(whole[i]["label"], expect[i].label) << i;
    EXPECT_EQ(whole[i]["paddingLeft"], true) << i;
  }
  // Lines 12 to 13 alone: M_WIDE's two hints, each with the label's hover.
  json hover = markdown(M_WIDE_HOVER);
  EXPECT_EQ(ask("textDocument/inlayHint", "main.src", {{"range", range(12, 0, 13, 20)}}),
            json::array({{{"position", position(12, 8)}, {"label", "= 1"}, {"paddingLeft", true}, {"tooltip", hover}},
                         {{"position", position(13, 15)},
                          {"label", "a: 1 byte, b: 2 bytes"},
                          {"paddingLeft", true},
                          {"tooltip", hover}}}));
  EXPECT_EQ(at("textDocument/hover", "main.src", 12, 3)["contents"], hover);
  // A range past the end of the document has none.
  EXPECT_EQ(ask("textDocument/inlayHint", "main.src", {{"range", range(100, 0, 200, 0)}}), json::array());
}

TEST_F(LspFeatures, SemanticTokensNameEveryPieceAndEachCaretEscape) {
  open_project();
  // Lines 11 to 15: the labels where defined and where used in a key
  // sequence, the selectors, the numbers, the keywords, the list's end, and
  // the escapes of the strings each a token of its own.
  const std::vector<std::vector<int>> middle = {
      {11, 2, 6, ENTRY, DECLARATION}, {11, 9, 1, STRING, 0},  {11, 10, 4, ESCAPE, 0},        {11, 14, 5, STRING, 0},
      {12, 2, 6, ENTRY, DECLARATION}, {12, 9, 2, OPERATOR, 0}, {12, 12, 2, NUMBER, 0},       {13, 9, 2, OPERATOR, 0},
      {13, 12, 3, NUMBER, 0},         {14, 2, 5, ENTRY, DECLARATION}, {14, 8, 3, KEYWORD, 0}, {14, 12, 1, STRING, 0},
      {14, 13, 2, ESCAPE, 0},         {14, 15, 6, ENTRY, 0},   {14, 21, 1, ESCAPE, 0},       {14, 22, 2, ESCAPE, 0},
      {14, 24, 1, STRING, 0},         {15, 2, 4, ENTRY, DECLARATION}, {15, 7, 5, KEYWORD, 0}, {15, 13, 7, KEYWORD, 0},
      {15, 21, 1, OPERATOR, 0}};
  EXPECT_EQ(ask("textDocument/semanticTokens/range", "main.src", {{"range", range(11, 0, 16, 0)}}), tokens(middle));
  // The whole document: the comments (each its line), the glyph and its
  // rows, the table label, the middle as above, the includes.
  std::vector<std::vector<int>> all = {{0, 0, 55, COMMENT, 0}, {1, 0, 52, COMMENT, 0}, {2, 0, 12, COMMENT, 0},
                                       {3, 0, 5, KEYWORD, 0},  {3, 6, 2, NUMBER, 0},    {3, 9, 4, STRING, 0}};
  for (int row = 4; row <= 9; row++) all.push_back({row, 2, 6, GLYPH_ROW, 0});
  all.push_back({10, 0, 5, KEYWORD, 0});
  all.push_back({10, 6, 4, TABLE, DECLARATION});
  all.insert(all.end(), middle.begin(), middle.end());
  for (const std::vector<int>& t : std::vector<std::vector<int>>{
           {16, 0, 7, KEYWORD, 0}, {16, 8, 11, STRING, 0}, {17, 0, 7, KEYWORD, 0}, {17, 8, 10, STRING, 0}})
    all.push_back(t);
  EXPECT_EQ(ask("textDocument/semanticTokens/full", "main.src"), tokens(all));
}

TEST_F(LspFeatures, FoldingHighlightsAndLinks) {
  open_project();
  // The comment block, the glyph and the table; the includes take a line
  // each.
  EXPECT_EQ(ask("textDocument/foldingRange", "main.src"),
            json::parse(R"([{"startLine":0,"endLine":2,"kind":"comment"},{"startLine":3,"endLine":9},
                            {"startLine":10,"endLine":15}])"));
  // M_OPEN where it is defined (written) and in the key sequence (read),
  // asked from either place; in keys.inc, opened in main.src's context,
  // its use there alone.
  json m_open = {{{"range", range(11, 2, 11, 8)}, {"kind", 3}}, {{"range", range(14, 15, 14, 21)}, {"kind", 2}}};
  EXPECT_EQ(at("textDocument/documentHighlight", "main.src", 11, 3), m_open);
  EXPECT_EQ(at("textDocument/documentHighlight", "main.src", 14, 18), m_open);
  EXPECT_EQ(at("textDocument/documentHighlight", "main.src", 12, 12), json::array());
  open("keys.inc", KEYS_INC);
  EXPECT_EQ(at("textDocument/documentHighlight", "keys.inc", 1, 17),
            json::array({{{"range", range(1, 16, 1, 22)}, {"kind", 2}}}));
  // The names of the includes, linked to their files.
  EXPECT_EQ(ask("textDocument/documentLink", "main.src"),
            json::array({{{"range", range(16, 9, 16, 18)}, {"target", uri("texts.inc")}, {"tooltip", root_ + "/texts.inc"}},
                         {{"range", range(17, 9, 17, 17)}, {"target", uri("keys.inc")}, {"tooltip", root_ + "/keys.inc"}}}));
}

TEST_F(LspFeatures, FoldingAndTokensCountTheProtocolsLinesWhereACarriageReturnAloneEndsOne) {
  initialize();
  // The protocol's lines: 0 "table T", 1 "  A 1 # one", 2 "  B 2",
  // 3 "table U", 4 "  C 3". The compile ends a line at a line feed only,
  // so its comment runs from # over "  B 2" to the line feed.
  open("cr.src", "table T\r  A 1 # one\r  B 2\ntable U\r  C 3\r");
  EXPECT_EQ(ask("textDocument/foldingRange", "cr.src"),
            json::parse(R"([{"startLine":0,"endLine":1},{"startLine":3,"endLine":4}])"));
  EXPECT_EQ(ask("textDocument/semanticTokens/full", "cr.src"),
            tokens({{0, 0, 5, KEYWORD, 0},
                    {0, 6, 1, TABLE, DECLARATION},
                    {1, 2, 1, ENTRY, DECLARATION},
                    {1, 4, 1, NUMBER, 0},
                    {1, 6, 5, COMMENT, 0},
                    {2, 0, 5, COMMENT, 0},
                    {3, 0, 5, KEYWORD, 0},
                    {3, 6, 1, TABLE, DECLARATION},
                    {4, 2, 1, ENTRY, DECLARATION},
                    {4, 4, 1, NUMBER, 0}}));
}

TEST_F(LspFeatures, AValueOrListThatTheConfigurationDropsHasTheKeywordsOfAStoredOne) {
  // Only a checked: b's key sequence and list are dropped, read up to
  // their string and their "." for the keywords the parser takes there.
  //   0 table T
  //   1   K _b key "x" _a 1        K 2, _b 4-6, key 7-10, "x" 11-14, _a 15-17, 1 18
  //   2   L _b list8 fontmap . _a 0  L 2, _b 4-6, list8 7-12, fontmap 13-20, . 21, _a 23-25, 0 26
  initialize({{"configurations", "a"}});
  open("drop.src", "table T\n  K _b key \"x\" _a 1\n  L _b list8 fontmap . _a 0\n");
  EXPECT_EQ(ask("textDocument/semanticTokens/full", "drop.src"),
            tokens({{0, 0, 5, KEYWORD, 0},
                    {0, 6, 1, TABLE, DECLARATION},
                    {1, 2, 1, ENTRY, DECLARATION},
                    {1, 4, 2, OPERATOR, 0},
                    {1, 7, 3, KEYWORD, 0},
                    {1, 11, 3, STRING, 0},
                    {1, 15, 2, OPERATOR, 0},
                    {1, 18, 1, NUMBER, 0},
                    {2, 2, 1, ENTRY, DECLARATION},
                    {2, 4, 2, OPERATOR, 0},
                    {2, 7, 5, KEYWORD, 0},
                    {2, 13, 7, KEYWORD, 0},
                    {2, 21, 1, OPERATOR, 0},
                    {2, 23, 2, OPERATOR, 0},
                    {2, 26, 1, NUMBER, 0}}));
  // A rename cannot begin at them: each is refused as the keyword it is.
  const struct {
    int line, character;
    const char* word;
  } keywords[] = {{1, 8, "key"}, {2, 9, "list8"}, {2, 15, "fontmap"}};
  for (const auto& k : keywords) {
    const json params = {{"textDocument", {{"uri", uri("drop.src")}}}, {"position", position(k.line, k.character)}};
    std::vector<json> out =
        send({{"jsonrpc", "2.0"}, {"id", ++id_}, {"method", "textDocument/prepareRename"}, {"params", params}});
    ASSERT_EQ(out.size(), 1u) << k.word;
    EXPECT_EQ(out[0]["error"]["message"], std::string("'") + k.word + "' is a keyword, not a label") << out[0].dump();
  }
}

TEST_F(LspFeatures, ADocumentWithAnErrorInItsMiddleIsFoldedHighlightedAndHintedUpToIt) {
  initialize();
  open("bad.src", BAD_SRC);
  EXPECT_EQ(ask("textDocument/foldingRange", "bad.src"),
            json::parse(R"([{"startLine":0,"endLine":2,"kind":"comment"},{"startLine":3,"endLine":5}])"));
  EXPECT_EQ(at("textDocument/documentHighlight", "bad.src", 4, 3),
            json::array({{{"range", range(4, 2, 4, 4)}, {"kind", 3}}}));
  json hints = ask("textDocument/inlayHint", "bad.src", {{"range", range(0, 0, 7, 0)}});
  std::vector<std::string> labels;
  for (const json& h : hints) labels.push_back(h["label"].get<std::string>() + " at " + h["position"].dump());
  // KB is defined before its value fails, so it has its number; its entry
  // stores nothing.
  EXPECT_EQ(labels, (std::vector<std::string>{R"(= 0 at {"character":7,"line":3})", R"(= 0 at {"character":4,"line":4})",
                                              R"(1 byte at {"character":6,"line":4})",
                                              R"(= 1 at {"character":4,"line":5})",
                                              R"(no value at {"character":9,"line":5})"}));
  // NOPE, which names no label, is no token.
  EXPECT_EQ(ask("textDocument/semanticTokens/full", "bad.src"),
            tokens({{0, 0, 5, COMMENT, 0},
                    {1, 0, 5, COMMENT, 0},
                    {2, 0, 7, COMMENT, 0},
                    {3, 0, 5, KEYWORD, 0},
                    {3, 6, 1, TABLE, DECLARATION},
                    {4, 2, 2, ENTRY, DECLARATION},
                    {4, 5, 1, NUMBER, 0},
                    {5, 2, 2, ENTRY, DECLARATION}}));
}

TEST_F(LspFeatures, AnEmptyDocumentHasNothingButTheStatementKeywords) {
  initialize();
  open("empty.src", "");
  EXPECT_EQ(ask("textDocument/inlayHint", "empty.src", {{"range", range(0, 0, 10, 0)}}), json::array());
  EXPECT_EQ(ask("textDocument/semanticTokens/full", "empty.src"), json::parse(R"({"data":[]})"));
  EXPECT_EQ(ask("textDocument/semanticTokens/range", "empty.src", {{"range", range(5, 0, 9, 0)}}),
            json::parse(R"({"data":[]})"));
  EXPECT_EQ(ask("textDocument/foldingRange", "empty.src"), json::array());
  EXPECT_EQ(ask("textDocument/documentLink", "empty.src"), json::array());
  EXPECT_EQ(at("textDocument/documentHighlight", "empty.src", 0, 0), json::array());
  json items = json::array();
  for (const char* k : {"table", "menu", "glyph", "include"})
    items.push_back({{"label", k}, {"kind", 14}, {"detail", "keyword"},
                     {"textEdit", {{"range", range(0, 0, 0, 0)}, {"newText", k}}}});
  EXPECT_EQ(at("textDocument/completion", "empty.src", 0, 0), json({{"isIncomplete", false}, {"items", items}}));
}

TEST_F(LspFeatures, WorkspaceSymbolsMatchAFuzzyPrefixInTheOpenDocumentsAndTheScan) {
  open_project();
  auto symbol = [&](const char* name, int kind, const char* file, json where, const char* container) {
    json s = {{"name", name}, {"kind", kind}, {"location", {{"uri", uri(file)}, {"range", where}}}};
    if (container != nullptr) s["containerName"] = container;
    return s;
  };
  // The labels of main.src's includes, through its compile, then those of
  // bad.src from the scan; "tb" takes T, then a B further on.
  EXPECT_EQ(ask("workspace/symbol", "", {{"query", "t"}}),
            json::array({symbol("TEXTS", 23, "texts.inc", range(0, 6, 0, 11), nullptr),
                         symbol("T_HELLO", 8, "texts.inc", range(1, 2, 1, 9), "TEXTS"),
                         symbol("T_BACK", 8, "texts.inc", range(2, 2, 2, 8), "TEXTS"),
                         symbol("T", 23, "bad.src", range(3, 6, 3, 7), nullptr)}));
  EXPECT_EQ(ask("workspace/symbol", "", {{"query", "tb"}}),
            json::array({symbol("T_BACK", 8, "texts.inc", range(2, 2, 2, 8), "TEXTS")}));
  EXPECT_EQ(ask("workspace/symbol", "", {{"query", "MKY"}}),
            json::array({symbol("M_KEY", 8, "main.src", range(14, 2, 14, 7), "MENU")}));
  // other.src, which no document reads, from the scan of the disk.
  EXPECT_EQ(ask("workspace/symbol", "", {{"query", "o"}}),
            json::array({symbol("OTHER", 23, "other.src", range(0, 6, 0, 11), nullptr),
                         symbol("O_ONE", 8, "other.src", range(1, 2, 1, 7), "OTHER")}));
  EXPECT_EQ(ask("workspace/symbol", "", {{"query", "zz"}}), json::array());
}

TEST_F(LspFeatures, CompletionOffersOnlyWhatMayStandThereAndBeginsAsTyped) {
  initialize();
  const std::string glyph = "glyph 16 \"ar\"\n  \"X   \"\n  \"XX  \"\n  \"XXX \"\n  \"XX  \"\n  \"X   \"\n  \"    \"\n";
  auto item = [](const std::string& label, int kind, const std::string& detail, const json& where,
                 const std::string& text) {
    return json{{"label", label}, {"kind", kind}, {"detail", detail}, {"textEdit", {{"range", where}, {"newText", text}}}};
  };
  const struct {
    const char* what;
    std::string text;
    int line, character;
    json items;
  } cases[] = {
      {"a value begun as MSG_: the labels defined before that begin so, no keyword",
       "table T\n  MSG_ONE 1\n  MSG_TWO 2\n  OTHER 3\n  NEXT MSG_\n", 4, 11,
       json::array({item("MSG_ONE", 21, "entry 0 of table 0", range(4, 7, 4, 11), "MSG_ONE"),
        item("MSG_TWO", 21, "entry 1 of table 0", range(4, 7, 4, 11), "MSG_TWO")})},
      {"a label after ^! in a key sequence, with the backquote that ends it",
       "table T\n  MSG_ONE 1\n  OTHER 3\n  K key \"^!MS\"\n", 3, 13,
       json::array({item("MSG_ONE", 21, "entry 0 of table 0", range(3, 11, 3, 13), "MSG_ONE`")})},
      {"right after ^! in a key sequence: every label defined before the string, each with the backquote",
       "table T\n  MSG_ONE 1\n  OTHER 3\n  K key \"^!\"\n", 3, 11,
       json::array({item("T", 21, "table 0", range(3, 11, 3, 11), "T`"),
                    item("MSG_ONE", 21, "entry 0 of table 0", range(3, 11, 3, 11), "MSG_ONE`"),
                    item("OTHER", 21, "entry 1 of table 0", range(3, 11, 3, 11), "OTHER`"),
                    item("K", 21, "entry 2 of table 0", range(3, 11, 3, 11), "K`")})},
      {"the configuration letters after _, added where the cursor is",
       "table T\n  A _a 1 _b 2\n  CC _\n", 2, 6,
       json::array({item("a", 20, "configuration a", range(2, 6, 2, 6), "a"), item("b", 20, "configuration b", range(2, 6, 2, 6), "b"),
        item("*", 20, "every configuration", range(2, 6, 2, 6), "*")})},
      {"a glyph alias after ^/, over what is typed of it",
       glyph + "table T\n  A \"^/a\"\n", 8, 8, json::array({item("ar", 20, "glyph 16", range(8, 7, 8, 8), "ar")})},
      {"a statement keyword where an entry name may stand",
       "table T\n  A 1\nta", 2, 2, json::array({item("table", 14, "keyword", range(2, 0, 2, 2), "table")})},
      {"a list element: fontmap", "table T\n  L list8 fo", 1, 12,
       json::array({item("fontmap", 14, "keyword", range(1, 10, 1, 12), "fontmap")})},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string file = "c" + std::to_string(n++) + ".src";
    open(file, c.text);
    EXPECT_EQ(at("textDocument/completion", file, c.line, c.character),
              json({{"isIncomplete", false}, {"items", c.items}}))
        << c.what;
  }
}

TEST_F(LspFeatures, HoverAndDefinitionOfTheFontMapAGlyphAliasAndAStringValue) {
  open_project();
  const std::string arrow = "X...\nXX..\nXXX.\nXX..\nX...\n....\n";
  EXPECT_EQ(at("textDocument/hover", "main.src", 15, 14),
            json({{"contents", markdown("the font map: 768 bytes, 3 for each code from 0 to 255; 1 glyph defined "
                                        "before it\n\nglyph 16, alias \"ar\"\n\n```\n" + arrow + "```")},
                  {"range", range(15, 13, 15, 20)}}));
  // ^/ar in M_OPEN's string: the glyph it stands for, and its definition.
  EXPECT_EQ(at("textDocument/hover", "main.src", 11, 12),
            json({{"contents", markdown("glyph 16, alias \"ar\"\n\n```\n" + arrow + "bytes: 8C EC 80\n```")},
                  {"range", range(11, 10, 11, 14)}}));
  EXPECT_EQ(at("textDocument/definition", "main.src", 11, 12),
            json({{"uri", uri("main.src")}, {"range", range(3, 9, 3, 13)}}));
  // The rest of the string: its entry, with its label and number.
  EXPECT_EQ(at("textDocument/hover", "main.src", 11, 16),
            json({{"contents", markdown("entry 0 of table MENU, RES_M_OPEN = 0\n\n```\nsize: 6 bytes\nbytes: 10 4F 70 65 "
                                        "6E 00\ntext: \"\\x10Open\"\n```")},
                  {"range", range(11, 9, 11, 19)}}));
}

TEST_F(LspFeatures, TheCharsetSettingStoresInTheCodePageAndTheHoverShowsTheTargetsText) {
  // G_DE "Grüße" in UTF-8: with code page 850 the bytes 47 72 81 E1 65 00.
  const std::string source = "table T\n  G_DE \"Gr\xC3\xBC\xC3\x9F" "e\"\n";
  EXPECT_EQ(initialize({{"charset", "cp850"}}), std::vector<json>{});
  open("de.src", source);
  EXPECT_EQ(at("textDocument/hover", "de.src", 1, 3)["contents"],
            markdown("entry 0 of table T, RES_G_DE = 0\n\n```\nsize: 6 bytes\nbytes: 47 72 81 E1 65 00\n"
                     "text: \"Gr\\x81\\xE1e\"\nin code page 850: \"Gr\xC3\xBC\xC3\x9F" "e\"\n```"));
  // An unknown name is refused with the names there are, and the code page
  // set before stays.
  std::vector<json> sent = send({{"jsonrpc", "2.0"},
                                 {"method", "workspace/didChangeConfiguration"},
                                 {"params", {{"settings", {{"tabforge", {{"charset", "cp9999"}}}}}}}});
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0], json({{"jsonrpc", "2.0"},
                           {"method", "window/showMessage"},
                           {"params",
                            {{"type", 1},
                             {"message", "tabforge-lsp: the setting 'charset' names the unknown charset 'cp9999' "
                                         "(known: 437, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865, 866, 869, "
                                         "iso-8859-1, iso-8859-15); it is ignored."}}}}));
  EXPECT_EQ(at("textDocument/hover", "de.src", 1, 3)["contents"],
            markdown("entry 0 of table T, RES_G_DE = 0\n\n```\nsize: 6 bytes\nbytes: 47 72 81 E1 65 00\n"
                     "text: \"Gr\\x81\\xE1e\"\nin code page 850: \"Gr\xC3\xBC\xC3\x9F" "e\"\n```"));
  // null turns it off: the UTF-8 bytes are stored as they are.
  send({{"jsonrpc", "2.0"},
        {"method", "workspace/didChangeConfiguration"},
        {"params", {{"settings", {{"tabforge", {{"charset", nullptr}}}}}}}});
  EXPECT_EQ(at("textDocument/hover", "de.src", 1, 3)["contents"],
            markdown("entry 0 of table T, RES_G_DE = 0\n\n```\nsize: 8 bytes\nbytes: 47 72 C3 BC C3 9F 65 00\n"
                     "text: \"Gr\\xC3\\xBC\\xC3\\x9Fe\"\n```"));
}

// The kind of token that each innermost scope of the TextMate grammar of
// the VS Code extension means, as a semantic token type.
const std::map<std::string, int> SCOPE_KINDS = {
    {"comment.line.number-sign.tabforge", COMMENT},
    {"keyword.control.statement.tabforge", KEYWORD},
    {"keyword.other.value.tabforge", KEYWORD},
    {"entity.name.type.table.tabforge", TABLE},
    {"entity.name.label.entry.tabforge", ENTRY},
    {"constant.numeric.tabforge", NUMBER},
    {"keyword.operator.selector.tabforge", OPERATOR},
    {"punctuation.terminator.list.tabforge", OPERATOR},
    {"string.quoted.double.tabforge", STRING},
    {"constant.character.caret.tabforge", ESCAPE},
    {"constant.character.caret.glyph.tabforge", ESCAPE},
    {"constant.character.caret.label.tabforge", ESCAPE},
};

// The places where the grammar, which sees one line at a time and no
// compile, may differ from the semantic tokens, and why:
//   - a glyph's rows are strings to the grammar; the parser state tells
//     that they are rows;
//   - the grammar takes ^!NAME` as one escape; the label inside it is a
//     label used.
bool may_differ(int grammar, int semantic) {
  return (grammar == STRING && semantic == GLYPH_ROW) || (grammar == ESCAPE && (semantic == ENTRY || semantic == TABLE));
}

// The grammar test tokenizes the examples as grammar_expected.txt says;
// here the semantic tokens of the same files give every character of those
// tokens the same kind, and stand nowhere else.
TEST(LspSemanticTokens, AgreeWithTheGrammarOnTheExamples) {
  const std::string root = make_scratch_dir();
  const std::string examples = std::string(TESTS_DIR) + "/../examples/";
  for (const char* file : {"demo.src", "strings.inc"}) write_file(root + "/" + file, read_file(examples + file));
  Server server;
  auto send = [&](const json& m) { return server.handle(m.dump()); };
  send({{"jsonrpc", "2.0"},
        {"id", 1},
        {"method", "initialize"},
        {"params", {{"rootUri", "file://" + root}, {"capabilities", json::object()}}}});
  // The kind of each character, line by line, of each file by each.
  std::map<std::string, std::map<int, std::map<int, int>>> grammar, semantic;
  std::ifstream expected(std::string(TESTS_DIR) + "/lsp/grammar_expected.txt");
  ASSERT_TRUE(expected.good());
  std::string file, line_text;
  std::map<int, int> searched;  // where the next token of a line is looked for
  std::vector<std::string> lines;
  for (std::string row; std::getline(expected, row);) {
    if (row.compare(0, 3, "== ") == 0) {
      file = row.substr(3);
      const std::string text = read_file(root + "/" + file);
      send({{"jsonrpc", "2.0"},
            {"method", "textDocument/didOpen"},
            {"params",
             {{"textDocument", {{"uri", "file://" + root + "/" + file}, {"languageId", "tabforge"}, {"version", 1},
                                {"text", text}}}}}});
      std::vector<std::string> replies = send({{"jsonrpc", "2.0"},
                                               {"id", 2},
                                               {"method", "textDocument/semanticTokens/full"},
                                               {"params", {{"textDocument", {{"uri", "file://" + root + "/" + file}}}}}});
      ASSERT_FALSE(replies.empty());
      json data = json::parse(replies[0])["result"]["data"];
      int line = 0, character = 0;
      for (size_t i = 0; i + 4 < data.size(); i += 5) {
        character = data[i] == 0 ? character + data[i + 1].get<int>() : data[i + 1].get<int>();
        line += data[i].get<int>();
        for (int c = 0; c < data[i + 2].get<int>(); c++) semantic[file][line][character + c] = data[i + 3];
      }
      std::istringstream split(text);
      lines.clear();
      for (std::string l; std::getline(split, l);) lines.push_back(l);
      searched.clear();
      continue;
    }
    // A token: its line from 1, its text as JSON, its scopes.
    std::istringstream in(row);
    int line = 0;
    in >> line;
    std::string rest;
    std::getline(in, rest);
    size_t quote_end = rest.find("\" ");
    for (size_t at = 2; at < rest.size(); at++)
      if (rest[at] == '"' && rest[at - 1] != '\\') {
        quote_end = at;
        break;
      }
    const std::string text = json::parse(rest.substr(1, quote_end)).get<std::string>();
    const std::string scope = rest.substr(rest.rfind(' ') + 1);
    ASSERT_TRUE(SCOPE_KINDS.count(scope)) << row;
    ASSERT_LE(static_cast<size_t>(line), lines.size()) << row;
    const size_t column = lines[static_cast<size_t>(line) - 1].find(text, static_cast<size_t>(searched[line]));
    ASSERT_NE(column, std::string::npos) << row;
    searched[line] = static_cast<int>(column + text.size());
    for (size_t c = 0; c < text.size(); c++) grammar[file][line - 1][static_cast<int>(column + c)] = SCOPE_KINDS.at(scope);
  }
  ASSERT_EQ(grammar.size(), 2u);
  for (const auto& [name, by_line] : grammar)
    for (const auto& [line, kinds] : by_line)
      for (const auto& [column, kind] : kinds) {
        auto found = semantic[name][line].find(column);
        int got = found == semantic[name][line].end() ? -1 : found->second;
        EXPECT_TRUE(got == kind || may_differ(kind, got))
            << name << " line " << line + 1 << " column " << column + 1 << ": the grammar's kind " << kind
            << ", the semantic token's " << got;
      }
  for (const auto& [name, by_line] : semantic)
    for (const auto& [line, kinds] : by_line)
      for (const auto& [column, kind] : kinds)
        EXPECT_TRUE(grammar[name][line].count(column))
            << name << " line " << line + 1 << " column " << column + 1 << ": a semantic token of kind " << kind
            << " where the grammar has none";
}

}  // namespace
