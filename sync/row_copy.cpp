/*
 * Holds the two field tables of the ERP copies and the walk that applies such a table row by row.
 * CopyRows first binds each entry to its source and target field, then for every source row
 * appends a target row, sets the values in the table's order and posts it. CopyValue picks the
 * accessor pair by the entry's way of reading.
 */
#include "sync/row_copy.h"

#include "db/dataset.h"

namespace zv {

using R = FieldCopy::Read;

const FieldCopy kLineCopy[10] = {
    {"codemp", R::String, "ide"},       {"codser", R::String, "ids"},
    {"codeje", R::Integer, "idanyo"},   {"codped", R::Integer, "idped"},
    {"linped", R::Integer, "idlinped"}, {"numlin", R::Integer, "numlinea"},
    {"codart", R::String, "idart"},     {"desart", R::String, "desart"},
    {"cantidad", R::Float, "cantidad"}, {"ObsLin", R::String, "observaciones"},
};

const FieldCopy kHeaderCopy[12] = {
    {"codemp", R::String, "ide"},
    {"codser", R::String, "idser"},
    {"codeje", R::Integer, "anyo"},
    {"codped", R::Integer, "id"},
    {"fecped", R::DateTime, "fechapedido"},
    {"fecser", R::DateTime, "fechaentrega"},
    {"nomcli", R::String, "nomcliente"},
    {"DirEnvio", R::String, "direnvio"},
    {"CpoEnvio", R::String, "codpostenvio"},
    {"PobEnvio", R::String, "poblacionenvio"},
    {"CodProvincia", R::String, "provinciaenvio"},
    {"observaciones", R::String, "observaciones"},
};

namespace {

struct BoundCopy {
    const FieldCopy* copy;
    Field* source;
    Field* target;
};

void CopyValue(const BoundCopy& c) {
    // Each read accessor has exactly one write accessor in the tables.
    switch (c.copy->read) {
        case R::String:
            c.target->AsWideString(c.source->AsString());
            break;
        case R::Integer:
            c.target->AsInteger(c.source->AsInteger());
            break;
        case R::Float:
            c.target->AsFloat(c.source->AsFloat());
            break;
        case R::DateTime:
            c.target->AsDateTime(c.source->AsDateTime());
            break;
    }
}

}  // namespace

int CopyRows(Dataset& source, Dataset& target, std::span<const FieldCopy> copy,
             const std::function<void()>& afterRow) {
    // Declared fields live as long as their datasets, so names are looked up once per walk.
    std::vector<BoundCopy> bound;
    bound.reserve(copy.size());
    for (const auto& c : copy) {
        // Keeps a pointer into the caller's table, so the memory behind `copy` has to stay in
        // place until the walk ends.
        bound.push_back({&c, &source.FieldByName(c.source), &target.FieldByName(c.target)});
    }
    int posted = 0;
    while (!source.Eof()) {
        // Opened inside the loop, so a source already at its end leaves the target untouched and
        // the result is 0.
        target.Open();
        target.Append();
        for (const auto& c : bound)
            CopyValue(c);
        target.Post();
        ++posted;
        source.Next();
        // The default argument is an empty function, and calling that would throw.
        if (afterRow)
            afterRow();
    }
    return posted;
}

}  // namespace zv
