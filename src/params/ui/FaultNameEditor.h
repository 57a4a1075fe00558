#pragma once
// The fault-name editor ("故障信息"): adds the name of a fault code of a family to table Invfault,
// or renames it. It writes the database itself and closes when something was saved.

#include <QDialog>
#include <memory>

namespace Ui {
class FaultNameEditor;
}
class WindowHost;

class FaultNameEditor : public QDialog {
    Q_OBJECT
public:
    explicit FaultNameEditor(WindowHost& host, QWidget* parent = nullptr);
    ~FaultNameEditor() override;

    // Shows the editor modally for a family ("TB20", "KR31E", ...) with empty boxes; true when a
    // name was saved.
    bool edit(const QString& family);
    // Empties the boxes for a family (done by edit before showing).
    void prepare(const QString& family);

    void onSave();

private:
    void applyLanguage();
    std::unique_ptr<Ui::FaultNameEditor> m_ui;
    WindowHost& m_host;
    QString m_family;
};
