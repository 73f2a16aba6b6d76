/*
 * Writes a qpdf document to disk with QPDFWriter, turning its exceptions into false and removing
 * whatever was partly written.
 */
#include "QpdfFileWriter.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace qb {

bool writeQpdfToFile(QPDF &qpdf, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    try {
        QPDFWriter writer(qpdf, name.constData());
        writer.write();
        return true;
    } catch (const std::exception &) {
        QFile::remove(path);
        return false;
    }
}

} // namespace qb
