// The parameter workbook library: export into the template and read back, the template kept,
// atomic saves, reading what other programs write (openpyxl, legacy .xls), damaged input.

#include "Workbook.h"
#include "NumberFormat.h"
#include "ParameterTemplate.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <quazip.h>
#include <quazipfile.h>

using workbook::Sheet;

namespace {

// DD_TEST_LST and DD_TEST_DATA have to be string literals from the build: the compiler joins the
// first one to the file name, and QStringLiteral accepts nothing else. The template is an OOXML
// zip despite its .bin ending; readZip() below opens it as such.
const QString kTemplate = QStringLiteral(DD_TEST_LST "/parametersStyle.bin");
const QString kDataDir = QStringLiteral(DD_TEST_DATA);

using Parts = std::vector<std::pair<QString, QByteArray>>;

// Builds an archive in memory, its entries in the order given, so that a test can leave out or
// distort any part. The checks are EXPECT because ASSERT returns without a value and so does not
// compile in a function that returns one.
QByteArray makeZip(const Parts& parts) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QuaZip zip(&buffer);
    // zip.close() shall end the archive only; the buffer belongs to this function and is not
    // QuaZip's to close.
    zip.setAutoClose(false);
    EXPECT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto& [name, data] : parts) {
        QuaZipFile file(&zip);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
        file.write(data);
        // QuaZip writes one entry at a time, so this one has to be closed before the next is
        // opened.
        file.close();
    }
    // Closing writes the zip's central directory. Bytes taken before this call would not be a
    // readable archive.
    zip.close();
    return bytes;
}

// Maps each part's name to its unpacked bytes; the order of the entries is lost. An archive that
// does not open gives an empty map, on which a later at() throws, so tests check sizes or counts
// first where they can.
std::map<QString, QByteArray> readZip(const QString& path) {
    std::map<QString, QByteArray> parts;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) return parts;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        file.open(QIODevice::ReadOnly);
        parts[zip.getCurrentFileName()] = file.readAll();
    }
    return parts;
}

// Replaces what the file held before. A failing ASSERT leaves only this helper: the calling test
// is marked as failed but goes on. The data is flushed when the QFile is destroyed on return, so
// the next reader sees all of it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened and an empty one look the same here, so callers compare with
// content that is not empty.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The target starts with a slash, which makes it absolute within the package, while the zip entry
// is named "xl/workbook.xml" without one. The reader has to match the two.
const char* const kRels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="/xl/workbook.xml"/>
</Relationships>)";

// A workbook whose worksheet 1 is the sheet XML given, in a renamed part behind a chart sheet.
QByteArray workbookWithSheet(const QByteArray& sheetXml, const QByteArray& sharedStrings = {},
                             const QByteArray& styles = {}) {
    // The chart sheet comes first in the list, so taking the first entry blindly would give the
    // wrong part. The prefix is "rel" instead of the usual "r", so the relationship id can only be
    // found through its namespace.
    const QByteArray workbookXml =
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>
<sheet name="Chart" sheetId="2" rel:id="rId9"/><sheet name="Data" sheetId="1" rel:id="rId5"/></sheets></workbook>)";
    // Targets are relative to the folder of workbook.xml: "worksheets/Data.xml" means
    // xl/worksheets/Data.xml, and "../xl/styles.xml" goes up and down again to xl/styles.xml. The
    // sheet's part name cannot be guessed from its position or sheetId.
    const QByteArray workbookRels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" Target="chartsheets/sheet1.xml"/>
<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/Data.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="../xl/styles.xml"/>
</Relationships>)";
    Parts parts{{"_rels/.rels", kRels},
                {"xl/workbook.xml", workbookXml},
                {"xl/_rels/workbook.xml.rels", workbookRels},
                {"xl/chartsheets/sheet1.xml", "<chartsheet/>"},
                {"xl/worksheets/Data.xml", sheetXml}};
    // The relationships name both parts even when they are not written. A sheet that needs neither
    // must still be readable, which the damaged input test confirms at its end with such a
    // workbook.
    if (!sharedStrings.isEmpty()) parts.emplace_back("xl/sharedStrings.xml", sharedStrings);
    if (!styles.isEmpty()) parts.emplace_back("xl/styles.xml", styles);
    return makeZip(parts);
}

// The cells of openpyxl_helper.py's "write" workbook as a spreadsheet program shows them.
std::map<std::pair<int, int>, QString> typedWorkbookCells() {
    // Keys are {row, column}, both counted from 1. Cells without content have no entry, such as
    // the whole of row 2, so comparing complete maps also finds cells that should not be there.
    return {
        {{1, 1}, "Parameters"}, {{3, 1}, "F.Code"},    {{3, 2}, "ParameterName"},
        {{3, 3}, "Value"},      {{4, 1}, "F0.01"},     {{4, 2}, "Max frequency"},
        {{4, 3}, "50.00"},      {{5, 1}, "F0.02"},     {{5, 2}, "Gain"},
        {{5, 3}, "0.1"},        {{5, 6}, "45"},        {{6, 1}, "F0.03"},
        {{6, 2}, "名称"},       {{6, 3}, "100,000.0"}, {{6, 4}, "TRUE"},
        {{6, 6}, "-3.25"},      {{6, 10}, "address"},
    };
}

// GoogleTest creates a new fixture for each test, so each one starts with its own empty folder,
// which QTemporaryDir deletes together with the files when the fixture goes.
class WorkbookTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Clears the message first, so that text left by an earlier read cannot be taken for the
    // result of this one.
    std::optional<Sheet> read(const QString& file) {
        m_error.clear();
        return workbook::readFirstSheet(file, &m_error);
    }

    QTemporaryDir m_dir;
    QString m_error;
};

// ---- export and read back ----------------------------------------------------------------------

struct ExportCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters and digits.
    const char* name;
    // Sheet row, counted from 1, that takes rows[0]. The template's header ends at row 3, so 4
    // continues right below it, 2 overwrites titles and 10 leaves rows empty.
    int firstRow;
    // Entry j of a row goes to column j + 1. Rows may differ in length, and an empty text stands
    // for a cell without content.
    std::vector<QStringList> rows;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in ::testing::Test a
// second time, as WorkbookTest already derives from it.
class ExportRoundTrip : public WorkbookTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(ExportRoundTrip, CellsComeBackWhereTheyWereWrittenAndTheHeaderStays) {
    const ExportCase& c = GetParam();
    // The callback reports sheet rows, not indexes: three rows exported from row 4 must give 4, 5,
    // 6 in that order, and an export without rows must give nothing.
    std::vector<int> progress;
    const QString out = path(QStringLiteral("out.bin"));
    ASSERT_EQ(
        workbook::exportRows(kTemplate, out, c.firstRow, c.rows, [&](int row) { progress.push_back(row); }),
        QString());

    const std::optional<Sheet> sheet = read(out);
    ASSERT_TRUE(sheet) << m_error.toStdString();
    std::vector<int> expectedProgress;
    int lastRow = 3; // the template's header rows end at row 3
    for (size_t i = 0; i < c.rows.size(); ++i) {
        const int row = c.firstRow + static_cast<int>(i);
        expectedProgress.push_back(row);
        for (qsizetype j = 0; j < c.rows[i].size(); ++j) {
            EXPECT_EQ(sheet->cell(row, static_cast<int>(j) + 1), c.rows[i].at(j))
                << workbook::cellReference(row, static_cast<int>(j) + 1).toStdString();
            // Only a row with some text moves the end of the used range. An export to rows 2 and 3
            // leaves it at 3, and the one to row 10 moves it to 10.
            if (!c.rows[i].at(j).isEmpty()) lastRow = std::max(lastRow, row);
        }
    }
    EXPECT_EQ(progress, expectedProgress);
    // No case starts above row 2, so the template's row 1 remains and is the first one used.
    EXPECT_EQ(sheet->firstUsedRow, 1);
    // usedRows is the number of the last used row, not a count of filled ones: the case with a gap
    // expects 10 although rows 4 to 9 are empty.
    EXPECT_EQ(sheet->usedRows, lastRow);
    // Header rows before the first data row are the template's.
    for (int row = 2; row <= 3 && row < c.firstRow; ++row) {
        // Row 2 holds the Chinese titles and row 3 the English ones. An export from row 2 skips
        // this loop, as both rows are then data.
        const QStringList titles =
            row == 2 ? workbook::templateTitlesChinese() : workbook::templateTitlesEnglish();
        for (qsizetype j = 0; j < titles.size(); ++j)
            EXPECT_EQ(sheet->cell(row, static_cast<int>(j) + 1), titles.at(j));
    }
    // No cell beyond the exported ones and the kept header.
    for (const auto& [pos, text] : sheet->cells) {
        // For a header row the difference is negative and the cast makes it a huge number, for
        // example row 2 with firstRow 4. The index is therefore used only after the row check that
        // follows.
        const size_t index = static_cast<size_t>(pos.first - c.firstRow);
        if (pos.first >= c.firstRow) {
            // The size is tested before rows[index] is read. This also catches titles left over in
            // the export from row 2: there row 2 may have column 1 only and row 3 columns 1 and 2.
            EXPECT_TRUE(index < c.rows.size() && pos.second <= c.rows[index].size()) << text.toStdString();
        }
    }
}

// The texts are chosen to break a careless writer: outer spaces, XML markup, a tab and a line
// break, the control character U+0001, which XML 1.0 cannot hold directly, and a literal
// "_x0041_", which would be read back as "A" if it were not escaped. Thirteen columns reach M,
// beyond the template's last column J.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRoundTrip,
    ::testing::Values(
        ExportCase{"DefaultLayout",
                   4,
                   {{"F0.01", "Max frequency", "50.00", "50.00", "Hz", "600.00", "0.00", "RW", "√", "1"},
                    {"F0.02", "最大频率", "007", "", "", "", "", "", "", "2"},
                    {"F0.03", " leading and trailing ", "<&>\"'", "a\tb", "_x0041_", QString(QChar(1)),
                     "line\nbreak", "", "", "65535"}}},
        ExportCase{
            "AllThirteenColumns", 4, {{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}}},
        ExportCase{"FromRowTwoReplacesTheEnglishTitles", 2, {{"a"}, {"b", "c"}}},
        ExportCase{"FromRowTenLeavesAGap", 10, {{"x", "", "z"}}}, ExportCase{"NoRows", 4, {}}),
    [](const ::testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

TEST_F(WorkbookTest, ExportKeepsEveryOtherPartOfTheTemplateAndStylesTheDataCellsAsText) {
    const QString out = path(QStringLiteral("out.bin"));
    ASSERT_EQ(workbook::exportRows(kTemplate, out, 4, {{"F0.01", "Name", "50.00"}}), QString());
    const auto before = readZip(kTemplate);
    const auto after = readZip(out);
    // Equal counts, together with the lookup of each template part in the result, mean that both
    // archives hold the same names: nothing was lost and nothing added.
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [name, data] : before) {
        ASSERT_TRUE(after.count(name)) << name.toStdString();
        // The sheet is the one part the export may change; the others are compared byte for byte.
        // As this includes the styles, the style that data cells refer to must already exist in
        // the template.
        if (name != u"xl/worksheets/sheet1.xml") {
            EXPECT_EQ(after.at(name), data) << name.toStdString();
        }
    }
    const QByteArray sheet = after.at(QStringLiteral("xl/worksheets/sheet1.xml"));
    const QByteArray templ = before.at(QStringLiteral("xl/worksheets/sheet1.xml"));
    // Everything up to the first data row, and what follows the cell table, is the template's.
    const qsizetype headerEnd = templ.indexOf("<row r=\"3\"");
    // Each file is searched for its own start, because the dimension element before <cols> may
    // differ in length. The length comes from the template and ends where row 3 begins, so titles
    // and row 2 are compared but row 3 is not.
    EXPECT_EQ(sheet.mid(sheet.indexOf("<cols>"), headerEnd - templ.indexOf("<cols>")),
              templ.mid(templ.indexOf("<cols>"), headerEnd - templ.indexOf("<cols>")));
    EXPECT_EQ(sheet.mid(sheet.indexOf("</sheetData>")), templ.mid(templ.indexOf("</sheetData>")));
    // The range covers header and data together: J comes from the header, as the exported row ends
    // at column C, and 4 is the new last row.
    EXPECT_TRUE(sheet.contains(R"(<dimension ref="A1:J4"/>)"));
    // An inline string keeps "50.00" as typed; stored as a number it would lose its trailing zeros
    // unless a format restored them.
    EXPECT_TRUE(sheet.contains(R"(<c r="C4" s="1" t="inlineStr"><is><t>50.00</t></is></c>)"));
}

// calcChain.xml lists the cells that hold formulas. Once the export has put text into A4, the list
// would name a cell without a formula, which spreadsheet programs may report as damage.
TEST_F(WorkbookTest, ExportLeavesOutTheTemplatesCalculationOrderWhoseFormulaCellsItReplaces) {
    const QByteArray contentTypes =
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Override PartName="/xl/workbook.xml" ContentType="main"/><Override PartName="/xl/calcChain.xml" ContentType="calc"/></Types>)";
    const QByteArray workbookXml =
        R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
 xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";
    const QByteArray workbookRels =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/></Relationships>)";
    // Row 1 lies above the first exported row and must stay. Row 4 holds the formula that
    // calcChain.xml names and is where the export begins.
    const QByteArray sheetXml =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="inlineStr"><is><t>Title</t></is></c></row><row r="4"><c r="A4"><f>1+1</f><v>2</v></c></row></sheetData></worksheet>)";
    const QString templ = path(QStringLiteral("formulas.xlsx"));
    writeFile(templ, makeZip({{"[Content_Types].xml", contentTypes},
                              {"_rels/.rels", kRels},
                              {"xl/workbook.xml", workbookXml},
                              {"xl/_rels/workbook.xml.rels", workbookRels},
                              {"xl/worksheets/sheet1.xml", sheetXml},
                              {"xl/calcChain.xml", R"(<calcChain><c r="A4" i="1"/></calcChain>)"}}));
    const QString out = path(QStringLiteral("out.xlsx"));
    ASSERT_EQ(workbook::exportRows(templ, out, 4, {{"F0.01"}}), QString());
    const auto parts = readZip(out);
    // The part is named in three places: the archive itself, the content types and the workbook's
    // relationships. All must go together, since an entry for an absent part makes the package
    // inconsistent, while the neighbouring entries have to survive.
    EXPECT_EQ(parts.count(QStringLiteral("xl/calcChain.xml")), 0U);
    EXPECT_FALSE(parts.at(QStringLiteral("[Content_Types].xml")).contains("calcChain"));
    EXPECT_TRUE(parts.at(QStringLiteral("[Content_Types].xml")).contains("/xl/workbook.xml"));
    EXPECT_FALSE(parts.at(QStringLiteral("xl/_rels/workbook.xml.rels")).contains("calcChain"));
    EXPECT_TRUE(parts.at(QStringLiteral("xl/_rels/workbook.xml.rels")).contains("worksheets/sheet1.xml"));
    const std::optional<Sheet> sheet = read(out);
    ASSERT_TRUE(sheet) << m_error.toStdString();
    // Comparing the whole map shows that the formula's value 2 is gone from A4 and that the title
    // above it was kept.
    EXPECT_EQ(sheet->cells, (std::map<std::pair<int, int>, QString>{{{1, 1}, "Title"}, {{4, 1}, "F0.01"}}));
}

// ---- failures leave no file ---------------------------------------------------------------------

TEST_F(WorkbookTest, FailedExportsReportAnErrorAndLeaveTheTargetAsItWas) {
    const QString notZip = path(QStringLiteral("notzip.bin"));
    writeFile(notZip, "plain text");
    // The part is well-formed XML and the package is complete, so this export can fail only for
    // want of a sheetData element to put the rows in.
    const QString noSheetData = path(QStringLiteral("nosheetdata.bin"));
    writeFile(noSheetData, workbookWithSheet("<worksheet/>"));
    struct Case {
        const char* name;
        QString templatePath;
        QString outPath;
        int firstRow;
    };
    // Serves as the target of several cases, so that a failed export has something to destroy: a
    // writer that opened the target before checking its input would empty it.
    const QString existing = path(QStringLiteral("existing.bin"));
    std::vector<Case> cases{
        {"missing template", path(QStringLiteral("none.bin")), existing, 4},
        {"template not a zip", notZip, existing, 4},
        {"template without a cell table", noSheetData, existing, 4},
        {"folder missing", kTemplate, path(QStringLiteral("no/such/folder/out.bin")), 4},
        {"target is a folder", kTemplate, m_dir.path(), 4},
        {"row zero", kTemplate, existing, 0},
    };
    // A read-only folder stops only a user without administrator rights.
    QDir(m_dir.path()).mkdir(QStringLiteral("readonly"));
    const QString readOnly = path(QStringLiteral("readonly"));
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    // For an administrator the folder stays writable and the export would succeed, so the case is
    // added only where the permission really takes effect.
    if (!QFileInfo(readOnly).isWritable())
        cases.push_back({"read-only folder", kTemplate, readOnly + QStringLiteral("/out.bin"), 4});
    for (const Case& c : cases) {
        // Written anew for each case, so that damage done in one cannot spoil the next. It comes
        // before the listing, so the file is in both lists and only a new name makes them differ.
        writeFile(existing, "old content");
        const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
        const QString error = workbook::exportRows(c.templatePath, c.outPath, c.firstRow, {{"a"}});
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(readFile(existing), "old content") << c.name;
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), before)
            << c.name << ": a temporary file was left";
    }
}

// ---- reading what spreadsheet programs write ----------------------------------------------------

TEST_F(WorkbookTest, ReadsStringsNumbersInTheirFormatsBooleansAndUnpositionedCells) {
    // Cells refer to these four entries by index from 0. The runs of entry 1 are joined to "Max
    // Freq", the phonetic guide in entry 2 is not part of its text, and the escape in entry 3
    // stands for "A", giving "AB".
    const QByteArray shared = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<si><t>名称</t></si><si><r><rPr><b/></rPr><t>Max </t></r><r><t>Freq</t></r></si>
<si><t>漢字</t><rPh sb="0" eb="2"><t>かんじ</t></rPh></si><si><t>_x0041_B</t></si></sst>)";
    // A cell's s attribute counts the xf entries of cellXfs from 0, so s="2" leads to format 164,
    // "0.000". The xf in cellStyleXfs must not be counted, or each index would shift by one, and
    // the format 164 inside dxfs must not replace the real one. The raw string needs its own
    // delimiter because a format code ends in a parenthesis and a quote.
    const QByteArray styles =
        R"x(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts><numFmt numFmtId="164" formatCode="0.000"/><numFmt numFmtId="165" formatCode="0.00_);[Red]\(0.00\)"/></numFmts>
<cellStyleXfs><xf numFmtId="2"/></cellStyleXfs>
<cellXfs><xf numFmtId="0"/><xf numFmtId="2"><alignment/></xf><xf numFmtId="164"/><xf numFmtId="49"/>
<xf numFmtId="4"/><xf numFmtId="10"/><xf numFmtId="165"/><xf numFmtId="1"/></cellXfs>
<dxfs><dxf><numFmt numFmtId="164" formatCode="0.0000000"/></dxf></dxfs></styleSheet>)x";
    // Rows and cells without a reference follow the one before. The third row is therefore row 3,
    // where the empty cell still takes up column C and puts " padded " in D. In row 6 the cell
    // after C6 is D6. Row 7 has a style but no cells, so it does not count as used.
    const QByteArray sheetXml =
        R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>
<x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c r="B1" t="s"><x:v>1</x:v></x:c><x:c r="C1" t="s"><x:v>2</x:v></x:c><x:c r="D1" t="s"><x:v>3</x:v></x:c></x:row>
<x:row r="2"><x:c r="A2"><x:v>50</x:v></x:c><x:c r="B2" s="1"><x:v>50</x:v></x:c><x:c r="C2" s="2"><x:v>1.5</x:v></x:c><x:c r="D2" s="3"><x:v>45</x:v></x:c><x:c r="E2" s="4"><x:v>1234.5</x:v></x:c><x:c r="F2" s="5"><x:v>0.25</x:v></x:c><x:c r="G2" s="6"><x:v>7</x:v></x:c><x:c r="H2"><x:v>0.1</x:v></x:c><x:c r="I2"><x:v>1E-3</x:v></x:c><x:c r="J2" s="99"><x:v>3</x:v></x:c><x:c r="K2" s="7"><x:v>2.5</x:v></x:c><x:c r="L2" s="1"><x:v>0.125</x:v></x:c></x:row>
<x:row><x:c t="b"><x:v>1</x:v></x:c><x:c t="b"><x:v>0</x:v></x:c><x:c/><x:c t="inlineStr"><x:is><x:t xml:space="preserve"> padded </x:t></x:is></x:c><x:c t="str"><x:f>A1</x:f><x:v>calc</x:v></x:c><x:c t="e"><x:v>#N/A</x:v></x:c></x:row>
<x:row r="6"><x:c r="C6"><x:v></x:v></x:c><x:c><x:v>9</x:v></x:c></x:row>
<x:row r="7" s="1" customFormat="1"/>
</x:sheetData></x:worksheet>)";
    const QString file = path(QStringLiteral("features.xlsx"));
    writeFile(file, workbookWithSheet(sheetXml, shared, styles));
    const std::optional<Sheet> sheet = read(file);
    ASSERT_TRUE(sheet) << m_error.toStdString();
    // Shown texts follow the formats: K2 turns 2.5 into "3", L2 turns 0.125 into "0.13", and F2
    // turns 0.25 into "25.00%". J2 names style 99, which does not exist, and falls back to the
    // plain number. C3 and C6 have no value and so no entry.
    const std::map<std::pair<int, int>, QString> expected{
        {{1, 1}, "名称"},  {{1, 2}, "Max Freq"}, {{1, 3}, "漢字"},  {{1, 4}, "AB"},       {{2, 1}, "50"},
        {{2, 2}, "50.00"}, {{2, 3}, "1.500"},    {{2, 4}, "45"},    {{2, 5}, "1,234.50"}, {{2, 6}, "25.00%"},
        {{2, 7}, "7.00"},  {{2, 8}, "0.1"},      {{2, 9}, "0.001"}, {{2, 10}, "3"},       {{2, 11}, "3"},
        {{2, 12}, "0.13"}, {{3, 1}, "TRUE"},     {{3, 2}, "FALSE"}, {{3, 4}, " padded "}, {{3, 5}, "calc"},
        {{3, 6}, "#N/A"},  {{6, 4}, "9"},
    };
    EXPECT_EQ(sheet->cells, expected);
    // Only cells stored as numbers say so; strings, booleans and errors do not.
    const std::map<std::pair<int, int>, double> numbers{
        {{2, 1}, 50},   {{2, 2}, 50},     {{2, 3}, 1.5}, {{2, 4}, 45},   {{2, 5}, 1234.5},
        {{2, 6}, 0.25}, {{2, 7}, 7},      {{2, 8}, 0.1}, {{2, 9}, 1e-3}, {{2, 10}, 3},
        {{2, 11}, 2.5}, {{2, 12}, 0.125}, {{6, 4}, 9}};
    // The stored values are kept beside the shown texts and are not rounded: K2 stays 2.5 although
    // it shows "3". D2 counts as a number too, even though its style is the text format.
    EXPECT_EQ(sheet->numbers, numbers);
    EXPECT_EQ(sheet->number(2, 2), 50.0);
    EXPECT_EQ(sheet->number(1, 1), std::nullopt);
    EXPECT_EQ(sheet->firstUsedRow, 1);
    EXPECT_EQ(sheet->usedRows, 6);
}

TEST(NumberFormat, ShowsNumbersAsTheirFormatDoes) {
    // The raw value is text, as it stands in the sheet's XML, so that digits can be kept that a
    // conversion might change, as in 0.30000000000000004.
    struct Case {
        const char* raw;
        const char* code;
        const char* shown;
    };
    // Halves round away from zero, and by the decimal digits: the double nearest to 9.995 lies
    // slightly below it and would give 9.99. A result of zero loses its minus sign. Quoted text in
    // a format is dropped, a date format shows the bare number, and a value that is no number
    // stays as it is.
    const std::vector<Case> cases{
        {"50", "0.00", "50.00"},
        {"9.995", "0.00", "10.00"},
        {"-0.125", "0.00", "-0.13"},
        {"-0.001", "0.00", "0.00"},
        {"1234567.891", "#,##0.00", "1,234,567.89"},
        {"-1234", "#,##0", "-1,234"},
        {"0.5", "0%", "50%"},
        {"100000", "General", "100000"},
        {"1E-3", "General", "0.001"},
        {"0.30000000000000004", "General", "0.30000000000000004"},
        {"2.5", "0", "3"},
        {"12", "\"Hz\"0.0", "12.0"},
        {"12", "yyyy-mm-dd", "12"},
        {"12", "@", "12"},
        {"abc", "0.00", "abc"},
        {"7", "0.00_);[Red]\\(0.00\\)", "7.00"},
    };
    for (const Case& c : cases) {
        const QString code = QString::fromUtf8(c.code);
        // General is represented by a default-constructed NumberFormat, so it does not go through
        // the parser here.
        const workbook::NumberFormat format =
            code == u"General" ? workbook::NumberFormat{} : workbook::parseFormatCode(code);
        EXPECT_EQ(workbook::formatNumber(QString::fromUtf8(c.raw), format), QString::fromUtf8(c.shown))
            << c.raw << " as " << c.code;
    }
}

// ---- legacy .xls and format detection -----------------------------------------------------------

TEST_F(WorkbookTest, ReadsALegacyXlsThroughFreeXl) {
    const std::optional<Sheet> sheet = read(kDataDir + QStringLiteral("/params.xls"));
    ASSERT_TRUE(sheet) << m_error.toStdString();
    EXPECT_EQ(sheet->cell(1, 1), QStringLiteral("Parameters / 参数表"));
    EXPECT_EQ(sheet->cell(2, 2), QStringLiteral("名称"));
    EXPECT_EQ(sheet->cell(3, 10), QStringLiteral("address"));
    // The codes and values of this row are stored as text, so "50.00" has to come back with its
    // zeros although no number format is involved.
    const QStringList row4{"F0.01",  "Max frequency", "50.00", "50.00", "Hz",
                           "600.00", "0.00",          "RW",    "√",     "1"};
    for (qsizetype j = 0; j < row4.size(); ++j)
        EXPECT_EQ(sheet->cell(4, static_cast<int>(j) + 1), row4.at(j));
    EXPECT_EQ(sheet->cell(5, 3), QStringLiteral("1")); // a number stored as a number
    // number() tells stored numbers from text that only looks like one: C5 and C6 have a value,
    // while C4 with its text "50.00" has none.
    EXPECT_EQ(sheet->number(5, 3), 1.0);
    EXPECT_EQ(sheet->number(6, 3), 12.5);
    EXPECT_EQ(sheet->number(4, 3), std::nullopt); // text "50.00"
    EXPECT_EQ(sheet->cell(6, 3), QStringLiteral("12.5"));
    EXPECT_EQ(sheet->cell(6, 7), QStringLiteral("0.1"));
    // A cell without content reads as an empty string, not as an error.
    EXPECT_EQ(sheet->cell(6, 9), QString());
    EXPECT_EQ(sheet->firstUsedRow, 1);
    EXPECT_EQ(sheet->usedRows, 6);
}

TEST_F(WorkbookTest, ReadsAWorkbookLibreOfficeSavedWithSharedStringsAndTypedNumbers) {
    const std::optional<Sheet> sheet = read(kDataDir + QStringLiteral("/libreoffice.xlsx"));
    ASSERT_TRUE(sheet) << m_error.toStdString();
    // The same expectation serves the openpyxl test below, so both programs' ways of storing these
    // cells must lead to the same texts.
    EXPECT_EQ(sheet->cells, typedWorkbookCells());
    EXPECT_EQ(sheet->number(4, 3), 50.0); // shown as 50.00 by its format
    EXPECT_EQ(sheet->number(6, 3), 100000.0);
    EXPECT_EQ(sheet->number(4, 2), std::nullopt);
    EXPECT_EQ(sheet->usedRows, 6);
}

TEST_F(WorkbookTest, TheFormatIsDecidedByTheFirstBytesNotTheName) {
    // Each name contradicts its content: a zip named .xls, a legacy file named .bin and plain text
    // named .xlsx. A reader that went by the ending would fail on them.
    const QString ooxmlNamedXls = path(QStringLiteral("really-ooxml.xls"));
    ASSERT_EQ(workbook::exportRows(kTemplate, ooxmlNamedXls, 4, {{"F0.01", "ooxml"}}), QString());
    const QString xlsNamedBin = path(QStringLiteral("really-xls.bin"));
    ASSERT_TRUE(QFile::copy(kDataDir + QStringLiteral("/params.xls"), xlsNamedBin));
    const QString textNamedXlsx = path(QStringLiteral("text.xlsx"));
    writeFile(textNamedXlsx, "F.Code,Name\n");

    std::optional<Sheet> sheet = read(ooxmlNamedXls);
    ASSERT_TRUE(sheet) << m_error.toStdString();
    EXPECT_EQ(sheet->cell(4, 2), QStringLiteral("ooxml"));
    sheet = read(xlsNamedBin);
    ASSERT_TRUE(sheet) << m_error.toStdString();
    EXPECT_EQ(sheet->cell(4, 2), QStringLiteral("Max frequency"));
    EXPECT_FALSE(read(textNamedXlsx));
    EXPECT_TRUE(m_error.contains(QStringLiteral("Illegal file!"))) << m_error.toStdString();
}

// ---- damaged and hostile input -----------------------------------------------------------------

TEST_F(WorkbookTest, DamagedOrOversizedWorkbooksGiveAnErrorNotACrash) {
    // The elements have no namespace here, and the reader must accept that: the same sheet is read
    // successfully at the end of this test.
    const QByteArray minimal =
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
    QByteArray manyCells = "<worksheet><sheetData>";
    // The cells are empty, so the limit has to count cell elements and not stored texts. Dividing
    // by 1000 and adding one row always gives more than kMaxCells, by 1 to 1000 cells.
    const QByteArray thousandCells = "<row>" + QByteArray("<c/>").repeated(1000) + "</row>";
    manyCells += thousandCells.repeated(static_cast<int>(workbook::kMaxCells / 1000 + 1));
    manyCells += "</sheetData></worksheet>";
    QByteArray bomb = "<worksheet><sheetData>";
    // The spaces alone reach the limit and the tags around them exceed it. They compress to a
    // small archive, so the size of the file gives no warning and the unpacked size has to be
    // limited.
    bomb += QByteArray(workbook::kMaxXmlBytes, ' ');
    bomb += "</sheetData></worksheet>";
    // Cutting this archive in half removes the central directory at its end. Read whole at the end
    // of the test, it shows that the other workbooks fail for their defects and not for the way
    // they are built.
    const QByteArray valid = workbookWithSheet(minimal);

    struct Case {
        const char* name;
        QByteArray bytes;
        // A fragment the message must contain, so that a case cannot pass by failing for a
        // different reason.
        const char* errorPart;
    };
    // The limits are tested just past their edge: XFD is the last column, so XFE is one too far,
    // and the last row is 1048576. Taking 12 bytes off the minimal sheet removes exactly
    // "</worksheet>". The shared string case refers to entry 5 of a workbook without a string
    // table.
    const std::vector<Case> cases{
        {"empty file", "", "Illegal file!"},
        {"zip header then garbage", "PK\x03\x04 garbage that is no zip archive at all", "zip"},
        {"truncated zip", valid.left(valid.size() / 2), ""},
        {"zip without workbook.xml", makeZip({{"_rels/.rels", kRels}, {"other.txt", "x"}}),
         "xl/workbook.xml"},
        {"workbook without sheets", makeZip({{"xl/workbook.xml", "<workbook><sheets/></workbook>"}}),
         "no worksheet"},
        {"truncated sheet XML", workbookWithSheet(minimal.left(minimal.size() - 12)), "damaged"},
        {"bad cell reference",
         workbookWithSheet(
             "<worksheet><sheetData><row><c r=\"1A\"><v>1</v></c></row></sheetData></worksheet>"),
         "reference"},
        {"cell beyond the last column",
         workbookWithSheet(
             "<worksheet><sheetData><row><c r=\"XFE1\"><v>1</v></c></row></sheetData></worksheet>"),
         "reference"},
        {"row number out of range",
         workbookWithSheet("<worksheet><sheetData><row r=\"1048577\"/></sheetData></worksheet>"),
         "out of range"},
        {"missing shared string",
         workbookWithSheet(
             "<worksheet><sheetData><row><c t=\"s\"><v>5</v></c></row></sheetData></worksheet>"),
         "shared string"},
        {"too many cells", workbookWithSheet(manyCells), "cells"},
        {"zip bomb", workbookWithSheet(bomb), "MiB"},
    };
    for (const Case& c : cases) {
        const QString file = path(QStringLiteral("bad.xlsx"));
        writeFile(file, c.bytes);
        EXPECT_FALSE(read(file)) << c.name;
        EXPECT_FALSE(m_error.isEmpty()) << c.name;
        EXPECT_TRUE(m_error.contains(QString::fromUtf8(c.errorPart)))
            << c.name << ": " << m_error.toStdString();
    }
    EXPECT_FALSE(workbook::readFirstSheet(path(QStringLiteral("missing.xlsx")), &m_error));
    EXPECT_TRUE(m_error.contains(QStringLiteral("missing.xlsx")));
    ASSERT_TRUE(workbook::readFirstSheetFromBytes(valid, &m_error)) << m_error.toStdString();
}

// ---- an independent reader and writer: openpyxl --------------------------------------------------

class OpenpyxlTest : public WorkbookTest {
protected:
    // Skipping in SetUp() keeps the test body from running. An interpreter that does not start,
    // takes longer than 30 seconds or cannot import the module leads to the skip; the exit code is
    // read only once the process has finished.
    void SetUp() override {
        QProcess probe;
        probe.start(QStringLiteral(DD_PYTHON), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
            GTEST_SKIP() << "python3-openpyxl is not installed";
    }

    // Runs the helper script with the given arguments and returns its standard output. A timeout
    // or an exit code other than 0 fails the test but does not stop it, so the caller then works
    // on whatever was printed.
    QByteArray run(const QStringList& args) {
        QProcess process;
        process.start(QStringLiteral(DD_PYTHON), QStringList{QStringLiteral(DD_OPENPYXL_HELPER)} + args);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    }
};

TEST_F(OpenpyxlTest, OpensTheExportWithEveryCellAsTextAndTheHeaderAsTheTemplateHasIt) {
    const QString out = path(QStringLiteral("export.bin"));
    const std::vector<QStringList> rows{{"F0.01", "Max frequency", "50.00", "", "Hz"},
                                        {"F0.02", "名称", "-1", "0010"}};
    ASSERT_EQ(workbook::exportRows(kTemplate, out, 4, rows), QString());
    // The helper prints one JSON object. Its "cells" are keyed by reference such as "B2", each an
    // array with the text at 0, the number format at 1 and the bold flag at 2.
    const QJsonObject dump = QJsonDocument::fromJson(run({QStringLiteral("dump"), out})).object();
    const QJsonObject cells = dump.value(u"cells").toObject();
    EXPECT_EQ(dump.value(u"max_row").toInt(), 5);
    EXPECT_EQ(cells.value(u"B2").toArray().at(0).toString(), QStringLiteral("名称"));
    EXPECT_TRUE(cells.value(u"B2").toArray().at(2).toBool()); // bold header
    EXPECT_EQ(cells.value(u"J3").toArray().at(0).toString(), QStringLiteral("address"));
    for (size_t i = 0; i < rows.size(); ++i) {
        for (qsizetype j = 0; j < rows[i].size(); ++j) {
            // The reference is built from the indexes: i = 1 and j = 3 give row 5, column 4, thus
            // "D5", where "0010" must have kept its zeros.
            const QString ref = workbook::cellReference(4 + static_cast<int>(i), static_cast<int>(j) + 1);
            const QJsonArray cell = cells.value(ref).toArray();
            EXPECT_EQ(cell.at(0).toString(), rows[i].at(j)) << ref.toStdString();
            // "@" is the text format, which keeps a spreadsheet program from turning "0010" into
            // 10 when the cell is edited. It is required only where there is text; an empty entry
            // need not exist as a cell at all.
            if (!rows[i].at(j).isEmpty()) {
                EXPECT_EQ(cell.at(1).toString(), QStringLiteral("@")) << ref.toStdString();
            }
        }
    }
}

TEST_F(OpenpyxlTest, ReadsAWorkbookOpenpyxlWroteAndAnExportItSavedAgain) {
    const QString written = path(QStringLiteral("openpyxl.xlsx"));
    run({QStringLiteral("write"), written});
    std::optional<Sheet> sheet = read(written);
    ASSERT_TRUE(sheet) << m_error.toStdString();
    EXPECT_EQ(sheet->cells, typedWorkbookCells());
    EXPECT_EQ(sheet->usedRows, 6);

    const QString exported = path(QStringLiteral("export.bin"));
    const std::vector<QStringList> rows{{"F0.01", "Max frequency", "50.00"}, {"F0.02", "名称", "007"}};
    ASSERT_EQ(workbook::exportRows(kTemplate, exported, 4, rows), QString());
    const QString resaved = path(QStringLiteral("resaved.xlsx"));
    // openpyxl loads the export and writes it out in its own layout, so the reader has to find the
    // same texts in a file that exportRows() did not shape. "007" shows that they stayed text on
    // the way.
    run({QStringLiteral("resave"), exported, resaved});
    sheet = read(resaved);
    ASSERT_TRUE(sheet) << m_error.toStdString();
    for (size_t i = 0; i < rows.size(); ++i) {
        for (qsizetype j = 0; j < rows[i].size(); ++j)
            EXPECT_EQ(sheet->cell(4 + static_cast<int>(i), static_cast<int>(j) + 1), rows[i].at(j));
    }
    // The kept header has to survive both steps too: A2 is the first of the Chinese titles.
    EXPECT_EQ(sheet->cell(2, 1), QStringLiteral("功能码"));
}

TEST_F(OpenpyxlTest, ExportsIntoATemplateAnotherProgramMade) {
    const QString templ = path(QStringLiteral("foreign-template.xlsx"));
    run({QStringLiteral("template"), templ});
    const QString out = path(QStringLiteral("out.xlsx"));
    ASSERT_EQ(workbook::exportRows(templ, out, 4, {{"F0.01", "Name"}, {"F0.02"}}), QString());
    const std::optional<Sheet> sheet = read(out);
    ASSERT_TRUE(sheet) << m_error.toStdString();
    // Rows 1 to 3 are the foreign template's own, rows 4 and 5 the exported ones. The second row
    // has a single entry, so B5 must be absent.
    const std::map<std::pair<int, int>, QString> expected{
        {{1, 1}, "Title"},         {{2, 1}, "功能码"}, {{2, 2}, "名称"}, {{3, 1}, "F.Code"},
        {{3, 2}, "ParameterName"}, {{4, 1}, "F0.01"},  {{4, 2}, "Name"}, {{5, 1}, "F0.02"},
    };
    EXPECT_EQ(sheet->cells, expected);
    const QJsonObject cells =
        QJsonDocument::fromJson(run({QStringLiteral("dump"), out})).object().value(u"cells").toObject();
    // The title's bold style must have survived, which the cell texts compared above cannot show.
    EXPECT_TRUE(cells.value(u"A1").toArray().at(2).toBool());
    EXPECT_EQ(cells.value(u"B4").toArray().at(0).toString(), QStringLiteral("Name"));
}

} // namespace
