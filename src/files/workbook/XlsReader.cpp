/*
 * Reads the first worksheet of a legacy binary workbook through FreeXL into the same Sheet
 * structure that the OOXML reader fills. It opens the file, selects the sheet, asks for its
 * dimensions and visits the cells row by row, storing a text for those that are not empty and a
 * value as well for numbers. The used range is worked out at the end from the cells stored, not
 * from the dimensions FreeXL reports.
 */
#include "XlsReader.h"

#include "NumberFormat.h"

#include <QFile>

#include <freexl.h>

namespace workbook {

namespace {

// Closes the FreeXL handle however the reading ends.
class XlsHandle {
public:
    XlsHandle() = default;
    // Copying is forbidden because two owners would close the same handle twice.
    XlsHandle(const XlsHandle&) = delete;
    XlsHandle& operator=(const XlsHandle&) = delete;
    ~XlsHandle() {
        if (m_handle != nullptr) freexl_close(m_handle);
    }
    // For freexl_open() only, which stores the new handle through this pointer.
    const void** address() { return &m_handle; }
    const void* get() const { return m_handle; }

private:
    const void* m_handle = nullptr;
};

// An empty result means the cell is skipped by the caller. Zero is not empty: it gives "0". 17
// significant digits identify a double exactly, and formatNumber() turns them into the shown form.
// FreeXL delivers dates and times as text, so they get no numeric value.
QString cellValueText(const FreeXL_CellValue& value) {
    switch (value.type) {
    case FREEXL_CELL_INT:
        return QString::number(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        // FreeXL gives no number formats; the number is shown as General shows it.
        return formatNumber(QString::number(value.value.double_value, 'g', 17), NumberFormat{});
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return value.value.text_value != nullptr ? QString::fromUtf8(value.value.text_value) : QString();
    default:
        return {};
    }
}

} // namespace

std::optional<Sheet> readXls(const QString& path, QString* error) {
    XlsHandle handle;
    const QByteArray nativePath = QFile::encodeName(path);
    if (freexl_open(nativePath.constData(), handle.address()) != FREEXL_OK) {
        *error =
            QStringLiteral("The legacy workbook %1 cannot be read (damaged or not a workbook).").arg(path);
        return std::nullopt;
    }
    unsigned int sheetCount = 0;
    if (freexl_get_info(handle.get(), FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK || sheetCount == 0 ||
        freexl_select_active_worksheet(handle.get(), 0) != FREEXL_OK) {
        *error = QStringLiteral("The legacy workbook %1 has no worksheet.").arg(path);
        return std::nullopt;
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(handle.get(), &rows, &cols) != FREEXL_OK) {
        *error = QStringLiteral("The legacy workbook %1 is damaged.").arg(path);
        return std::nullopt;
    }
    Sheet sheet;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue value{};
            // A cell that cannot be read is skipped and does not fail the whole sheet.
            if (freexl_get_cell_value(handle.get(), r, c, &value) != FREEXL_OK) continue;
            QString text = cellValueText(value);
            if (text.isEmpty()) continue;
            // Counts stored cells, not visited ones, so a large but sparse sheet still passes.
            if (static_cast<qint64>(sheet.cells.size()) >= kMaxCells) {
                *error = QStringLiteral("Worksheet 1 has more than %1 cells; it is not read.").arg(kMaxCells);
                return std::nullopt;
            }
            // FreeXL counts from 0 and Sheet from 1: row 3, column 2 becomes {4, 3}, which is C4.
            const std::pair<int, int> position{static_cast<int>(r) + 1, static_cast<int>(c) + 1};
            sheet.cells[position] = std::move(text);
            if (value.type == FREEXL_CELL_INT)
                sheet.numbers[position] = value.value.int_value;
            else if (value.type == FREEXL_CELL_DOUBLE)
                sheet.numbers[position] = value.value.double_value;
        }
    }
    // The map is ordered by row first, so its first and last keys hold the first and last used
    // rows: rows 3 to 7 give usedRows 5. An empty sheet keeps the defaults, 0 used rows and first
    // row 1.
    if (!sheet.cells.empty()) {
        sheet.firstUsedRow = sheet.cells.begin()->first.first;
        sheet.usedRows = sheet.cells.rbegin()->first.first - sheet.firstUsedRow + 1;
    }
    return sheet;
}

} // namespace workbook
