/*
 * Asks for a password in a modal dialog and hands the answer back as a return value. The
 * constructor lays out the widgets without text; makeTexts then fills them, and runs again on each
 * language change from the stored file name and warning flag. ask blocks until the dialog is
 * accepted or rejected. installPasswordPromptDialog registers a callback that builds a fresh
 * dialog per question, so no typed text carries over to the next one.
 */
#include "PasswordPromptDialog.h"

#include "ArchivePasswordPrompt.h"
#include "Loc.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qb {

PasswordPromptDialog::PasswordPromptDialog(const QString &fileName, bool wrong, QWidget *parent)
    : QDialog(parent)
    , m_fileName(fileName)
    , m_warning(wrong)
{
    setModal(true);

    auto *icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(
        style()
            ->standardIcon(wrong ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation, nullptr, this)
            .pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);

    m_message = new QLabel(this);
    QFont bold = m_message->font();
    bold.setBold(true);
    m_message->setFont(bold);
    m_informative = new QLabel(this);
    m_informative->setWordWrap(true);
    // The text contains the archive's file name. Left to detect the format itself, QLabel could
    // take a name such as "<b>x</b>" for markup and not show it as written.
    m_informative->setTextFormat(Qt::PlainText);
    m_message->setTextFormat(Qt::PlainText);

    m_field = new QLineEdit(this);
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setFixedSize(260, 24);

    m_extract = new QPushButton(this);
    // Return pressed in the password field triggers the default button, so typing and Return are
    // enough to confirm.
    m_extract->setDefault(true);
    m_cancel = new QPushButton(this);
    connect(m_extract, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *texts = new QVBoxLayout;
    texts->addWidget(m_message);
    texts->addWidget(m_informative);
    texts->addSpacing(4);
    texts->addWidget(m_field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_extract);
    texts->addSpacing(8);
    texts->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(icon);
    layout->addLayout(texts);
    // Ties the dialog to its layout's size hint, so it grows or shrinks by itself when makeTexts
    // puts in longer or shorter translations.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    makeTexts();
    // With this dialog as the receiver, Qt drops the connection when it is destroyed; the shared
    // Loc object never calls into a dead dialog.
    connect(&Loc::shared(), &Loc::appLanguageChanged, this, &PasswordPromptDialog::makeTexts);
    m_field->setFocus(); // the user can type at once
}

void PasswordPromptDialog::makeTexts()
{
    const QString message = m_warning ? localized(QStringLiteral("Mật khẩu không đúng"))
                                      : localized(QStringLiteral("File nén có mật khẩu"));
    setWindowTitle(message);
    m_message->setText(message);
    m_informative->setText(localizedFormat(QStringLiteral("Nhập mật khẩu để giải nén “%@”."), {m_fileName}));
    m_field->setPlaceholderText(localized(QStringLiteral("Mật khẩu")));
    m_extract->setText(localized(QStringLiteral("Giải nén")));
    m_cancel->setText(localized(QStringLiteral("Huỷ")));
}

QString PasswordPromptDialog::messageText() const
{
    return m_message->text();
}

QString PasswordPromptDialog::informativeText() const
{
    return m_informative->text();
}

std::optional<QString> PasswordPromptDialog::ask()
{
    show();
    raise();
    activateWindow();
    m_field->setFocus();
    // The one nested event loop the program allows: the caller waits for the answer.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // The field can still be read here because accepting only hides the dialog. An empty field
    // gives an empty string, which callers must keep apart from nullopt.
    return m_field->text();
}

void installPasswordPromptDialog()
{
    setArchivePasswordAsker([](const QString &fileName, bool wrong) {
        // Lives on the stack for one question. Widgets may only be created on the GUI thread, so
        // the callback has to run there.
        PasswordPromptDialog dialog(fileName, wrong);
        return dialog.ask();
    });
}

} // namespace qb

#include "moc_PasswordPromptDialog.cpp"
