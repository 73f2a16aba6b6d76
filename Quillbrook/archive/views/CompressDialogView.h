#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qb {

class CompressDialogModel;
struct CompressDialogViewState;
class Engines;
class FormatCell;

// The compression dialog's form (580 × 640): a header, cards for the name and folder, format,
// method, split size and password, a note, and a footer with the current message and the
// "Huỷ" and "Nén" buttons. It edits its model and calls the two actions; it decides nothing.
class CompressDialogView final : public QWidget
{
    Q_OBJECT
public:
    // Asks for a folder, starting at `start`; nothing when the user cancelled. Tests hand in
    // their own; the program shows the desktop's folder chooser.
    using FolderChooser = std::function<std::optional<QString>(QWidget *parent, const QString &start)>;
    static void setFolderChooser(FolderChooser chooser);

    CompressDialogView(CompressDialogModel &model, Engines &engines, std::function<void()> onCancel,
                       std::function<void()> onConfirm, QWidget *parent = nullptr);

    void chooseFolder();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildNameCard();
    QWidget *buildFormatCard();
    QWidget *buildMethodCard();
    QWidget *buildSplitCard();
    QWidget *buildPasswordCard();
    QWidget *buildNote();
    QWidget *buildFooter();
    void refresh();
    void refreshNameAndFormat(const CompressDialogModel &model, const CompressDialogViewState &view);
    void refreshSplit(const CompressDialogModel &model, const CompressDialogViewState &view);
    void refreshPassword(const CompressDialogModel &model, const CompressDialogViewState &view);
    void readSplitValue();

    QPointer<CompressDialogModel> m_model;
    std::function<void()> m_onCancel;
    std::function<void()> m_onConfirm;
    QLabel *m_count = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_suffix = nullptr;
    QLabel *m_folder = nullptr;
    QList<FormatCell *> m_cells;
    QLabel *m_installLine = nullptr;
    QComboBox *m_method = nullptr;
    QLabel *m_methodCaption = nullptr;
    QCheckBox *m_splitOn = nullptr;
    QWidget *m_splitRow = nullptr;
    QLineEdit *m_splitValue = nullptr;
    QComboBox *m_splitUnit = nullptr;
    QLabel *m_dmgNote = nullptr;
    QCheckBox *m_passwordOn = nullptr;
    QWidget *m_passwordRow = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirm = nullptr;
    QPushButton *m_eye = nullptr;
    QCheckBox *m_encryptNames = nullptr;
    QWidget *m_strength = nullptr;
    QLabel *m_strengthIcon = nullptr;
    QLabel *m_strengthText = nullptr;
    QLabel *m_passwordUnsupported = nullptr;
    QWidget *m_validation = nullptr;
    QLabel *m_validationText = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_compress = nullptr;
};

} // namespace qb
