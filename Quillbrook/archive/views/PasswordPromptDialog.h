#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qb {

// The program's one modal alert: asks for the password of an archive. After a rejected
// password it says so and shows the warning look. Its texts follow the interface language.
class PasswordPromptDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasswordPromptDialog)
public:
    PasswordPromptDialog(const QString &fileName, bool wrong, QWidget *parent = nullptr);

    QString messageText() const;
    QString informativeText() const;
    bool isWarning() const { return m_warning; }
    QLineEdit *passwordField() const { return m_field; }
    QPushButton *extractButton() const { return m_extract; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Runs the dialog modally; the text entered (possibly empty) when confirmed with the
    // extract button, nothing otherwise.
    std::optional<QString> ask();

private:
    void makeTexts();

    QString m_fileName;
    bool m_warning;
    QLabel *m_message = nullptr;
    QLabel *m_informative = nullptr;
    QLineEdit *m_field = nullptr;
    QPushButton *m_extract = nullptr;
    QPushButton *m_cancel = nullptr;
};

// Makes promptArchivePassword show this dialog.
void installPasswordPromptDialog();

} // namespace qb
