/*
 * Pins the tables behind the replace page and runs their expressions on sample text. The first
 * test holds the preset list, its text form, the syntax rows and the help text to fixed counts,
 * positions and wordings. The second walks the preset list, looks up a sample by preset name and
 * compares what Matches reports with the expected string. The counts tie the two together: 56 rows
 * less 6 section headings leave 50 expressions, each needing a sample.
 */
#include "panels/ReplacePageData.h"

#include <gtest/gtest.h>

#include <map>

#include "base/core/Regex.h"

namespace {

// All matches of the expression in the sample, joined by " | " ("(none)" for none). An expression of
// several parts ("<#sm#>" between them, as the replace engine runs them one after another) lists the
// matches of each part in turn.
std::string Matches(const Text& expression, const Text& sample) {
    std::string out;
    // Each part searches the untouched sample, so nothing a previous part matched is gone before
    // the next one looks.
    for (const Text& part : TextSplit(expression, u"<#sm#>")) {
        Regex re;
        // Errors come back as text in place of the matches, so a preset that fails to compile
        // shows up as a mismatch under its own name and the loop over the presets goes on.
        if (!re.Compile(part, RegexOptions{false, true})) return "compile error: " + ToUtf8(re.Error());
        std::vector<RegexMatch> all;
        if (!re.FindAll(sample, 0, -1, all)) return "match error: " + ToUtf8(re.Error());
        // The separator goes in as soon as out holds something, so blanks in a result can come
        // from either side: two one-space matches join to a bar with two spaces before and two
        // after. A leading zero-length match leaves out empty and so leaves no trace.
        for (const RegexMatch& m : all) out += (out.empty() ? "" : " | ") + ToUtf8(m.GroupText(sample, 0));
    }
    return out.empty() ? "(none)" : out;
}

}  // namespace

TEST(ReplacePageDataTest, ListsHaveTheirRowsInOrder) {
    const auto& presets = PresetExpressions();
    // ASSERT, since the fixed index below would read past a short list. Adding a preset moves this
    // count, the line count of the list text and the 50 at the end of the next test.
    ASSERT_EQ(presets.size(), 56u);
    std::vector<Text> sections;
    for (const auto& p : presets)
        if (p.IsSection()) sections.push_back(p.name);
    EXPECT_EQ(sections, (std::vector<Text>{u"精选", u"网页类", u"号码类", u"字符类", u"英文类", u"数字类"}));
    EXPECT_EQ(presets[4].name, u"空行");
    EXPECT_EQ(presets[4].expression, uR"(^[　 \t]*$(\r\n|\r|\n))");

    const Text list = PresetListText();
    const TextList lines = TextSplit(list, u"\r\n");
    // 56 rows plus the separator line at the top make 57, so row n of the table is line n + 1
    // here: presets[4] is lines[5].
    ASSERT_EQ(lines.size(), 57u);
    EXPECT_EQ(lines[0], u"{参数分隔符}[sm]");
    EXPECT_EQ(lines[1], u" ----- 精选 ----- [sm][sm]1[sm][sm]1");
    // Two full-width spaces part name and expression. The expression has a single one inside its
    // class, so the pair still marks the border.
    EXPECT_EQ(lines[5], u"空行\u3000\u3000^[　 \\t]*$(\\r\\n|\\r|\\n)");

    const auto& syntax = SyntaxRows();
    ASSERT_EQ(syntax.size(), 54u);
    EXPECT_EQ(syntax[0].token, u"^");
    EXPECT_EQ(syntax[0].explanation, u"匹配输入的开始位置。");
    EXPECT_EQ(syntax[31].token, u"\\n") << "the second \\n row, for octal escapes";
    EXPECT_EQ(syntax[45].token, u"(?#comment)");
    EXPECT_EQ(syntax[53].token, u"(?(name)yes)");
    for (const auto& row : syntax) {
        EXPECT_FALSE(row.explanation.empty()) << ToUtf8(row.token);
        // The pair of full-width spaces that parts the fields of a preset row must not turn up
        // inside an explanation.
        EXPECT_EQ(row.explanation.find(u"\u3000\u3000"), Text::npos) << ToUtf8(row.token);
    }
    const TextList syntaxLines = TextSplit(SyntaxListText(), u"\r\n");
    ASSERT_EQ(syntaxLines.size(), 55u);
    EXPECT_EQ(syntaxLines[0], u"{参数分隔符}其它分隔符");

    const Text& help = ReplaceEngineHelpText();
    EXPECT_TRUE(help.starts_with(u"假设分隔符为\\n就是表示输入的被替换内容和替换成内容均为一行一个"));
    for (const char16_t* heading : {u"------------【替换引擎】------------", u"【极速模式】",
                                    u"------------【过滤引擎】------------", u"------------【上述总结】------------",
                                    u"------------【其它引擎】------------"})
        EXPECT_NE(help.find(heading), Text::npos) << ToUtf8(heading);
    EXPECT_GT(help.size(), 1000u);
    EXPECT_LT(help.size(), 1500u);
}

// Every preset compiles and does what its name says on a sample (the page's default: 匹配多行 on).
TEST(ReplacePageDataTest, EveryPresetCompilesAndMatchesWhatItsNameSays) {
    struct Case {
        const char16_t* sample;
        const char* expected;
    };
    const std::map<Text, Case> cases = {
        {u"网址", {u"见 https://a.example.com/x?y=1 和 www.b.cn", "https://a.example.com/x?y=1"}},
        {u"网址(高级)", {u"见 https://a.example.com:8080/x 和 www.b.cn。", "https://a.example.com:8080/x | www.b.cn"}},
        {u"空行及行的首尾空", {u"a<b>c d ", "<b> |  "}},
        {u"空行", {u"a\r\n \r\nb", " \r\n"}},
        {u"非标准换行", {u"a\rb\r\nc\nd", "\r | \n"}},
        {u"行的首尾空", {u" a \r\n\tb", "  |   | \t"}},
        {u"只7位数字", {u"1234567 12345678 7654321", "1234567 | 7654321"}},
        {u"HTML标签", {u"<p>文</p>", "<p> | </p>"}},
        {u"HTML注释", {u"a<!-- x\r\ny -->b", "<!-- x\r\ny -->"}},
        {u"HTML杂标签范围", {u"a<script>x()</script><p>b</p><style>p{}</style>", "<script>x()</script> | <style>p{}</style>"}},
        {u"锚文本代码", {u"看<a href=\"/x\">这里</a>。", "<a href=\"/x\">这里</a>"}},
        {u"锚文本的链接代码", {u"看<a href=\"/x\">这里</a>。", "<a href=\"/x\"> | </a>"}},
        {u"空字符", {u"a \u3000b\tc", " \u3000 | \t"}},
        {u"数字字母", {u"中abc12文", "abc12"}},
        {u"数字字母2", {u"abc abc123 123", "abc123"}},
        {u"非数字字母", {u"ab，中c", "，中"}},
        {u"中文字符", {u"ab中文c", "中文"}},
        {u"非中文数字字母", {u"中a，b！", "， | ！"}},
        {u"匹配HTML标记", {u"x<b>粗</b><br/>", "<b>粗</b> | <br/>"}},
        {u"匹配链接地址", {u"<a href='http://x.cn/a'>", "href='http://x.cn/a'"}},
        {u"匹配链接地址及标题", {u"前<a class=\"c\" href=\"/p\">标题</a>后", "<a class=\"c\" href=\"/p\">标题</a>"}},
        {u"匹配网址URL", {u"去 ftp://x.cn/a.zip 吧", "ftp://x.cn/a.zip"}},
        {u"匹配IP地址", {u"192.168.1.10 和 256.1.1.1", "192.168.1.10"}},
        {u"匹配Email地址", {u"写信给 a.b@x-y.com。", "a.b@x-y.com"}},
        {u"匹配图片引用地址", {u"<img alt=\"\" src=\"/i.png\">", "<img alt=\"\" src=\"/i.png\">"}},
        {u"匹配帐号是否合法", {u"a_1234\r\n1abcd\r\nab", "a_1234"}},
        {u"匹配国内电话号码", {u"010-12345678 0755-1234567 123", "010-12345678 | 0755-1234567"}},
        {u"匹配腾讯QQ号", {u"QQ 10001 和 0123", "10001"}},
        {u"匹配中国邮政编码", {u"邮编 100080，电话 1234567", "100080"}},
        {u"匹配身份证", {u"号 11010519491231002X 止", "11010519491231002X"}},
        {u"匹配中文字符", {u"a中b", "中"}},
        {u"匹配双字节字符", {u"a中，", "中 | ，"}},
        {u"匹配空白行", {u"a\r\n\t\r\nb", "\t\r\n"}},
        {u"匹配首尾空白字符", {u"  a b \r\n", "   |  \r\n"}},
        {u"匹配多行文本", {u"x开头1\r\n2结尾y", "开头1\r\n2结尾"}},
        {u"匹配26字母英文单词", {u"Hello w0rld 中", "Hello"}},
        {u"匹配26字母大写英文单词", {u"ABC Def", "ABC"}},
        {u"匹配26字母小写英文单词", {u"ABC def", "def"}},
        {u"匹配包含数字的26字母英文单词", {u"abc123 x_y", "abc123"}},
        {u"匹配英文单词(包含数字、下划线)", {u"x_y1 中", "x_y1"}},
        {u"匹配正整数", {u"12 -3 0 4.5", "12"}},
        {u"匹配负整数", {u"12 -3 0 -4.5", "-3"}},
        {u"匹配整数", {u"12 -3 4.5", "12 | -3"}},
        {u"匹配非负整数(正整数 + 0)", {u"12 -3 0", "12 | 0"}},
        {u"匹配非正整数(负整数 + 0)", {u"12 -3 0", "-3 | 0"}},
        {u"匹配正浮点数", {u"1.5 -2.5 0.0 3", "1.5"}},
        {u"匹配负浮点数", {u"1.5 -2.5 -0.0", "-2.5"}},
        {u"匹配浮点数", {u"1.5 -2.5 3", "1.5 | -2.5"}},
        {u"匹配非负浮点数(正浮点数 + 0)", {u"1.5 -2.5 0 7", "1.5 | 0 | 7"}},
        {u"匹配非正浮点数(负浮点数 + 0)", {u"1.5 -2.5 0.0 7", "-2.5 | 0.0"}},
    };
    int checked = 0;
    for (const PresetExpression& p : PresetExpressions()) {
        if (p.IsSection()) continue;
        const auto it = cases.find(p.name);
        // Stops the test before the end iterator is dereferenced below; a renamed preset lands
        // here until its key in the map follows.
        ASSERT_NE(it, cases.end()) << "no sample for " << ToUtf8(p.name);
        EXPECT_EQ(Matches(p.expression, it->second.sample), it->second.expected) << ToUtf8(p.name);
        ++checked;
    }
    EXPECT_EQ(checked, 50);
}
