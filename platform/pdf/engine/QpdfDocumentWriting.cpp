#include "QpdfDocument.h"

#include "QpdfFileWriter.h"

#include <QFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>

namespace qb {

namespace {

// Writing a built document reads the data of the documents its pages came from (and of theirs):
// all of them are locked for the write, in the order of their addresses, so that writers of
// documents sharing sources never wait on each other in a circle.
// The document and every one its pages came from, in address order.
std::vector<QpdfDocument *> withInputs(QpdfDocument &root)
{
    std::vector<QpdfDocument *> documents{&root};
    for (size_t i = 0; i < documents.size(); ++i) {
        for (const auto &input : documents[i]->inputs) {
            if (std::find(documents.cbegin(), documents.cend(), input.get()) == documents.cend())
                documents.push_back(input.get());
        }
    }
    std::sort(documents.begin(), documents.end(), std::less<>());
    return documents;
}

// qpdf writes what it could when a source cannot be read (a closed source whose path names
// another file now): such a write is a failure.
int readFailures(const std::vector<QpdfDocument *> &documents)
{
    int failures = 0;
    for (const QpdfDocument *document : documents)
        failures += document->source ? document->source->failures() : 0;
    return failures;
}

std::vector<std::unique_lock<std::recursive_mutex>> lockForWriting(const std::vector<QpdfDocument *> &documents)
{
    std::vector<std::unique_lock<std::recursive_mutex>> locks;
    locks.reserve(documents.size());
    for (QpdfDocument *document : documents)
        locks.emplace_back(document->qpdfLock);
    return locks;
}

} // namespace

bool QpdfDocument::settledForm()
{
    try {
        settleForm();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool QpdfDocument::writeToFile(const QString &path)
{
    const auto documents = withInputs(*this);
    const auto locks = lockForWriting(documents);
    const int failures = readFailures(documents);
    if (settledForm() && writeQpdfToFile(qpdf, path) && readFailures(documents) == failures)
        return true;
    QFile::remove(path);
    return false;
}

std::optional<QByteArray> QpdfDocument::writeToMemory()
{
    const auto documents = withInputs(*this);
    const auto locks = lockForWriting(documents);
    const int failures = readFailures(documents);
    try {
        settleForm();
        QPDFWriter writer(qpdf);
        writer.setOutputMemory();
        writer.write();
        if (readFailures(documents) != failures)
            return std::nullopt;
        auto buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace qb
