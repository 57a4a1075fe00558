#pragma once
// The database record editor of one parameter ("修改数据库记录"): shows the value-list entry of a
// register, and changes, adds or deletes an entry of the device's value list. It changes only
// the list; the window that opened it writes the database by the result.

#include "AppWindows.h"
#include "WindowHost.h"

#include <QDialog>
#include <QPointer>
#include <memory>

namespace Ui {
class ParamRecordEditorDialog;
}
class Device;
class WindowHost;
struct RecordForm;
struct CheckedRecord;

class ParamRecordEditorDialog : public QDialog, public ParamRecordEditor {
    Q_OBJECT
public:
    // Modal results: changed is QDialog::Accepted.
    static constexpr int kChanged = 1;
    static constexpr int kAdded = 12;
    static constexpr int kDeleted = 7;

    explicit ParamRecordEditorDialog(WindowHost& host, QWidget* parent = nullptr);
    ~ParamRecordEditorDialog() override;

    Result edit(QWidget* parent, Device* dev, uint16_t address, uint16_t* newAddress,
                QString* functionNumber) override;

    // Fills the boxes from the entry of the register (done by edit before showing).
    void showRecord(Device* dev, uint16_t address);
    uint16_t recordAddress() const { return m_address; }
    bool formatCodeLocked() const { return m_formatLocks > 0; }

    void onChangeOrAdd();
    void onDelete();
    void onHexToggled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLanguage();
    void onDefaultEdited(const QString& text);
    void onAccessChosen(int id);
    void fillAddressFromFunction(const QString& textBeforeKey);
    RecordForm form() const;
    void change(const RecordForm& f, const CheckedRecord& checked);
    void add(const RecordForm& f, const CheckedRecord& checked);
    void tell(const QString& text);

    std::unique_ptr<Ui::ParamRecordEditorDialog> m_ui;
    WindowHost& m_host;
    QPointer<Device> m_dev;
    uint16_t m_address = 0; // the record shown; after an addition the added one
    int m_formatLocks = 0;  // key presses in the decimal-code box since the record was shown
};
