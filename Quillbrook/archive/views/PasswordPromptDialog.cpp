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
    , m_warning(wrong)
{
    setModal(true);
    const QString message
        = wrong ? localized(QStringLiteral("Mật khẩu không đúng")) : localized(QStringLiteral("File nén có mật khẩu"));
    setWindowTitle(message);

    auto *icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(
        style()
            ->standardIcon(wrong ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation, nullptr, this)
            .pixmap(side, side));
    icon->setAlignment(Qt::AlignTop);

    m_message = new QLabel(message, this);
    QFont bold = m_message->font();
    bold.setBold(true);
    m_message->setFont(bold);
    m_informative = new QLabel(localizedFormat(QStringLiteral("Nhập mật khẩu để giải nén “%@”."), {fileName}), this);
    m_informative->setWordWrap(true);
    m_informative->setTextFormat(Qt::PlainText);
    m_message->setTextFormat(Qt::PlainText);

    m_field = new QLineEdit(this);
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setPlaceholderText(localized(QStringLiteral("Mật khẩu")));
    m_field->setFixedSize(260, 24);

    m_extract = new QPushButton(localized(QStringLiteral("Giải nén")), this);
    m_extract->setDefault(true);
    m_cancel = new QPushButton(localized(QStringLiteral("Huỷ")), this);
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
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_field->setFocus(); // the user can type at once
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
    return m_field->text();
}

void installPasswordPromptDialog()
{
    setArchivePasswordAsker([](const QString &fileName, bool wrong) {
        PasswordPromptDialog dialog(fileName, wrong);
        return dialog.ask();
    });
}

} // namespace qb
