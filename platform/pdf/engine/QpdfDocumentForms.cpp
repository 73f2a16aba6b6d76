#include "QpdfDocument.h"

#include "QpdfObjectCopy.h"

#include <qpdf/QPDFMatrix.hh>

#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace qb {

namespace {

using FormPage = QpdfDocument::FormPage;

QPDFObjectHandle formOf(QPDF &qpdf)
{
    return qpdf.getRoot().getKey("/AcroForm");
}

// The pages of one source, split into rounds: a page placed a second time goes to the second
// round, and so on. A round holds each source page once, so the fields of its pages are copied
// once, whatever pages their widgets lie on; the copies a later round makes are other fields,
// named apart from the first.
std::vector<std::vector<FormPage *>> roundsOf(const std::vector<FormPage *> &pages)
{
    std::vector<std::vector<FormPage *>> rounds;
    std::map<QPDFObjGen, size_t> placed;
    for (FormPage *page : pages) {
        const size_t round = placed[page->from.getObjGen()]++;
        if (round == rounds.size())
            rounds.emplace_back();
        rounds[round].push_back(page);
    }
    return rounds;
}

// The annotations qpdf can carry (dictionaries, no streams), in page order.
std::vector<QPDFObjectHandle> annotationsOf(QPDFObjectHandle page)
{
    std::vector<QPDFObjectHandle> annotations;
    QPDFObjectHandle list = page.getKey("/Annots");
    if (!list.isArray())
        return annotations;
    for (QPDFObjectHandle annotation : list.aitems()) {
        if (annotation.isDictionary() && !annotation.isStream())
            annotations.push_back(annotation);
    }
    return annotations;
}

// Drops from the field tree under `node` the widgets that are not `placed`, those of pages left
// out; false when nothing of the tree is left. A field comes with all its widgets. Trees nested
// deeper than any real form are kept as they are.
bool keepPlaced(QPDFObjectHandle node, const std::set<QPDFObjGen> &placed, std::set<QPDFObjGen> &seen, int depth = 0)
{
    if (!node.isDictionary() || !seen.insert(node.getObjGen()).second)
        return false;
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray())
        return placed.count(node.getObjGen()) > 0;
    if (depth > 64)
        return true;
    std::vector<QPDFObjectHandle> kept;
    for (QPDFObjectHandle kid : kids.aitems()) {
        if (keepPlaced(kid, placed, seen, depth + 1))
            kept.push_back(kid);
    }
    node.replaceKey("/Kids", QPDFObjectHandle::newArray(kept));
    return !kept.empty();
}

// Copies the annotations of a round's pages, and the fields they belong to, into `form`'s
// document, all at once: a field is copied once however many of the pages its widgets lie on.
void copyRound(QPDFAcroFormDocumentHelper &form, QpdfDocument &source, const std::vector<FormPage *> &round)
{
    QPDFObjectHandle annotations = QPDFObjectHandle::newArray();
    for (FormPage *page : round) {
        for (const QPDFObjectHandle &annotation : annotationsOf(page->from))
            annotations.appendItem(annotation);
    }
    std::vector<QPDFObjectHandle> copies, fields;
    std::set<QPDFObjGen> oldFields;
    form.transformAnnotations(annotations, copies, fields, oldFields, QPDFMatrix(), &source.qpdf, &source.acroForm());
    if (copies.size() != size_t(annotations.getArrayNItems()))
        throw std::runtime_error("annotations lost while copying");
    auto next = copies.cbegin();
    for (FormPage *page : round) {
        if (!page->from.getKey("/Annots").isArray())
            continue;
        std::vector<QPDFObjectHandle> own(next, next + std::ptrdiff_t(annotationsOf(page->from).size()));
        next += std::ptrdiff_t(own.size());
        for (QPDFObjectHandle &annotation : own)
            annotation.replaceKey("/P", page->copy);
        page->copy.replaceKey("/Annots", QPDFObjectHandle::newArray(own));
    }
    std::set<QPDFObjGen> placed, seen;
    for (const QPDFObjectHandle &copy : copies)
        placed.insert(copy.getObjGen());
    std::erase_if(fields, [&](QPDFObjectHandle &field) { return !keepPlaced(field, placed, seen); });
    form.addAndRenameFormFields(fields);
}

// Whether the document's pages are `source`'s, each once, in its order.
bool isWholeCopyOf(QPDF &qpdf, std::vector<FormPage> &pages, QpdfDocument *source)
{
    std::vector<QPDFObjectHandle> own = qpdf.getAllPages();
    std::vector<QPDFObjectHandle> theirs = source->pageList();
    if (own.size() != pages.size() || theirs.size() != pages.size())
        return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].source != source || pages[i].from.getObjGen() != theirs[i].getObjGen()
            || pages[i].copy.getObjGen() != own[i].getObjGen())
            return false;
    }
    return true;
}

} // namespace

void QpdfDocument::settleForm()
{
    if (formPages.empty())
        return;
    std::vector<QpdfDocument *> sources;
    std::map<QpdfDocument *, std::vector<FormPage *>> pagesBySource;
    for (FormPage &page : formPages) {
        auto &pages = pagesBySource[page.source];
        if (pages.empty())
            sources.push_back(page.source);
        pages.push_back(&page);
    }
    QPDFAcroFormDocumentHelper &form = acroForm();
    long long signatureFlags = 0;
    bool xfa = false;
    for (QpdfDocument *source : sources) {
        for (const auto &round : roundsOf(pagesBySource[source]))
            copyRound(form, *source, round);
        QPDFObjectHandle sourceForm = formOf(source->qpdf);
        long long flags = 0;
        if (sourceForm.getKey("/SigFlags").getValueAsInt(flags))
            signatureFlags |= flags;
        xfa = xfa || sourceForm.hasKey("/XFA");
    }
    QPDFObjectHandle ownForm = formOf(qpdf);
    if (signatureFlags && ownForm.isDictionary())
        ownForm.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(signatureFlags));
    // An XFA form describes its document's pages apart from them: it stays true only of that
    // document whole.
    xfaLost = false;
    if (xfa) {
        if (sources.size() == 1 && isWholeCopyOf(qpdf, formPages, sources.front())) {
            QPDFObjectHandle xfaEntry = formOf(sources.front()->qpdf).getKey("/XFA");
            acroFormMadeIn(qpdf).replaceKey("/XFA", copyFromOther(qpdf, sources.front()->qpdf, xfaEntry));
        } else {
            xfaLost = true;
        }
    }
    formPages.clear();
}

} // namespace qb
