#pragma once
// The monitoring-row editor ("修改参数"): changes the title, register and display-format code of
// one row of table inf_Grid. It writes the database itself and closes with OK when it did.

#include <QDialog>
#include <cstdint>
#include <memory>

namespace Ui {
class MonitorRowEditor;
}
class WindowHost;

class MonitorRowEditor : public QDialog {
    Q_OBJECT
public:
    explicit MonitorRowEditor(WindowHost& host, QWidget* parent = nullptr);
    ~MonitorRowEditor() override;

    // Shows the editor modally for the row at position (1-12) of a grid type; true when the row
    // was written.
    bool edit(const QString& type, const QString& title, int position, uint16_t address, uint16_t code);
    // Fills the boxes (done by edit before showing).
    void prepare(const QString& type, const QString& title, int position, uint16_t address, uint16_t code);

    void onSave();

private:
    void applyLanguage();
    std::unique_ptr<Ui::MonitorRowEditor> m_ui;
    WindowHost& m_host;
    QString m_type;
    int m_position = 0;
};
