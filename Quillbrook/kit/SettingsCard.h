#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace qb {

// A titled group of rows on a card, with an optional footer under it. Rows are added to
// `body()` in order; panes put a RowDivider between consecutive rows.
class SettingsCard final : public QWidget
{
    Q_OBJECT
public:
    SettingsCard(std::optional<QString> title, std::optional<QString> symbol, std::optional<QString> footer,
                 QWidget *parent = nullptr);
    void addRow(QWidget *row);
    QVBoxLayout *body() const { return m_body; }
    bool hasHeader() const { return m_header != nullptr; }
    bool hasFooter() const { return m_footer != nullptr; }
    void setFooter(const std::optional<QString> &footer);

private:
    QWidget *m_header = nullptr;
    QVBoxLayout *m_body = nullptr;
    QLabel *m_footer = nullptr;
    QVBoxLayout *m_column = nullptr;
};

// The thin separator between two rows of a card.
class RowDivider final : public QWidget
{
    Q_OBJECT
public:
    explicit RowDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace qb
