// class_attributes.h: the registry of the object classes' attribute records and the view button
// bars, filled by the shell at start-up and read by each class's attribute operation.
#pragma once

#include "core/objects/nobject.h"

#include <memory>
#include <vector>

namespace zolvin {

struct KeywordEntry;

// The classes with a registered attribute record, in registration order.
enum class AttributeClassKind : int {
    series,
    matrix, // the matrix family: symmetric, matrix, vector, coefficient vector
    group,
    graph,
    table,
    equation,
    var,
    model,
    system,
    text, // text and program objects
    pool,
    stateSpace,
    likelihood,
    workfile,
    database,       // an ordinary database
    cachedDatabase, // a database of storage kind 1 or 2
    count,
};

// The untitled-window cells: one per kind of untitled window remembered.
// Likelihood objects share the model's, databases the workfile's, text
// editor windows the text objects'.
enum class UntitledWindowKind : int {
    series,
    matrix,
    group,
    graph,
    table,
    equation,
    var,
    model,
    system,
    text,
    pool,
    stateSpace,
    workfile,
    count,
};

// The class's record: the registered one, or before registration (and after
// release) one with no bar, string id 810 and no extension. With a keyword
// table, the record carries it from then on: the tables belong to the classes.
// The record lives as long as the program; registering replaces its content.
NobAttr &classAttributes(AttributeClassKind kind, const KeywordEntry *keywords = nullptr);
// The database class's record by the database's storage kind: kinds 1 and 2
// the cached one, any other the ordinary one.
NobAttr &databaseAttributes(int storageKind);
// Replaces the class's record; the keyword table it had stays when the new
// record has none.
void registerClassAttributes(AttributeClassKind kind, NobAttr record);
// Whether records are registered (between registration and release).
bool areClassAttributesRegistered();

// The cell remembering the untitled window of its kind; null while none.
ObjectWindow *&untitledWindowCell(UntitledWindowKind kind);

// The bars that particular views swap into their window, in registration order.
void registerViewButtonBars(std::vector<std::shared_ptr<ButtonBar>> bars);
const std::vector<std::shared_ptr<ButtonBar>> &viewButtonBars();
// The view bar with the label string id; null when none is registered.
ButtonBar *viewButtonBar(int labelStringId);

// Empties every record (their bars go with them), the view bars and the
// untitled cells; keyword tables stay with their classes.
void releaseClassAttributes();

} // namespace zolvin
