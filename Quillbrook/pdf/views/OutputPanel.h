#pragma once

#include "CardBackground.h"
#include "PDFCompressLevel.h"

#include <QMap>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qb {

class PDFMergeModel;

// The card under the preview: the compression levels with their estimated sizes and savings,
// the Ghostscript note, the output name, whether to reveal the saved file, and the extract and
// save buttons. Each control writes one model field or calls one model operation.
class OutputPanel final : public CardBackground
{
    Q_OBJECT
public:
    explicit OutputPanel(PDFMergeModel &model, QWidget *parent = nullptr);

    QAbstractButton *levelRow(PDFCompressLevel level) const { return m_rows.value(level); }
    QString sizeText(PDFCompressLevel level) const;
    // A level's detail line as its row draws it.
    QString levelDetail(PDFCompressLevel level) const;
    QString savingText(PDFCompressLevel level) const; // empty when none is shown
    QString estimateStatus() const; // the header's status text, empty when none
    QLabel *ghostscriptNote() const { return m_note; }
    QLineEdit *nameField() const { return m_name; }
    QCheckBox *revealBox() const { return m_reveal; }
    QPushButton *extractButton() const { return m_extract; }
    QPushButton *saveButton() const { return m_save; }

private:
    void refresh();

    PDFMergeModel &m_model;
    QMap<PDFCompressLevel, QAbstractButton *> m_rows;
    QLabel *m_status = nullptr;
    QLabel *m_note = nullptr;
    QLineEdit *m_name = nullptr;
    QCheckBox *m_reveal = nullptr;
    QPushButton *m_extract = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace qb
