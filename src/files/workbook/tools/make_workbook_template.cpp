// Build tool: writes the parameter workbook template (Lst/parametersStyle.bin) to the path given.

#include "ParameterTemplate.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: make_workbook_template <output file>\n";
        return 2;
    }
    const QString error = workbook::writeParameterTemplate(args.at(1));
    if (!error.isEmpty()) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return 0;
}
