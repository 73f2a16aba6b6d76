// A Qt program showing its own (not the desktop's) Open dialog, for the dialog-move benchmark.
// Usage: bench_dialog_move_qt_dialog <folder>
#include <QApplication>
#include <QFileDialog>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QFileDialog dialog(nullptr, QStringLiteral("Open"), argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return dialog.exec();
}
