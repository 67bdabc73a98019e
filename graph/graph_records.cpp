// graph_records.cpp: the graph's records field by field, written and read side by side: font
// records, the graph-object part, the graph, attribute and plotted-series records and the
// records of texts, legends, scales, lines and shades.
#include "graph/graph_records.h"

#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "graph/axis_scales.h"
#include "graph/date_axes.h"
#include "graph/graph.h"
#include "graph/graph_device.h"
#include "graph/line_shade.h"
#include "graph/resid_graph.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zolvin {

namespace {

// Five int16 fields, eight flag bytes and a 32-byte face name make 10 + 8 + 32 = 50 bytes. Writer
// and reader both depend on that sum, because the fields after a font are found by position alone.
constexpr int fontRecordBytes = 50;
constexpr int axisBlockBytes = 105;
constexpr int seriesEntryBytes = 32;
// The part of an attribute record that does not grow with the series entries: 12 bytes of custom
// sizes, 21 switches, 32 of date tick texts, 20 of legend placing, 50 of font, 9 of type fields,
// 315 for three axes, 3 for entry count and sync state, and 18 for the chained entry. A new stored
// field has to be added to this sum.
constexpr int attributeFixedBytes = 480;
// Two int32 and four doubles, 8 + 32 = 40 bytes. The codes of the series follow outside this main
// part, in the trailing block.
constexpr int seriesRecordBytes = 40;
// The object part without children takes 66 bytes, the attribute and sample entries 18 each, the
// resolution and counts 10, and the six arrangement values 24, together 136.
constexpr int graphFixedBytes = 136;
// Both graph readers refuse a larger count before they make series entries or read plotted values,
// so a damaged count cannot lead to a large allocation.
constexpr int maxStoredSeries = 30;

// Versions of the file layout the reader still knows.
constexpr int versionWithInt16Positions = 800039;
// Scale records of types 26 and 27 below this version hold three more int16 ahead of their own
// fields. The version itself already has the newer form.
constexpr int versionWithOldTimeScale = 800040;
// Up to and including this version a line or shade is just two int32 positions; later ones store
// doubles, the axis and the line switch.
constexpr int versionWithOldDrawObj = 800041;
// The two users draw the boundary differently: series entries shift their width index below this
// version, while line and shade records carry pattern, width and colours only above it.
constexpr int versionWithOldWidths = 800424;
constexpr int versionWithAxisSwitches = 800421;
constexpr int versionWithFrameWidthByte = 800427;

// The records being read, outermost first: a child or chain entry may not
// refer back to one of them, nor nest deeper than the limit.
thread_local std::vector<std::uint32_t> recordsInProgress;

// Sets the underflow error only when no error is pending, so the first cause survives while
// callers unwind and run into follow-up failures.
void reportUnderflow(const char *detail)
{
    if (!errorPending())
        setErrorWithText(errRecordUnderflow, vstring(), vstring(detail));
}

// Marks a record as being read for as long as it lives.
class RecordGuard {
public:
    // Enters the record by its file position, which alone identifies it. On failure the error is
    // set and entered() stays false, so a caller must test entered() before it loads or reads the
    // record.
    explicit RecordGuard(const ObjEntry &entry)
    {
        if (recordsInProgress.size() >= maxGraphRecordDepth) {
            reportUnderflow("graph records nested deeper than 64");
            return;
        }
        // A linear search is enough, as the list never grows beyond the depth limit. Only records
        // still open count: two siblings may refer to the same record, but a record may not
        // contain itself through its children or its chain.
        if (std::find(recordsInProgress.begin(), recordsInProgress.end(), entry.filePosition) !=
            recordsInProgress.end()) {
            reportUnderflow("a graph record that refers back to a record being read");
            return;
        }
        recordsInProgress.push_back(entry.filePosition);
        entered_ = true;
    }
    ~RecordGuard()
    {
        // A guard that was refused pushed nothing and must not pop the entry of an outer record.
        // Guards live in nested scopes and end in reverse order, so the last element is the
        // guard's own.
        if (entered_)
            recordsInProgress.pop_back();
    }
    // A copy would pop the same entry a second time.
    RecordGuard(const RecordGuard &) = delete;
    RecordGuard &operator=(const RecordGuard &) = delete;
    bool entered() const { return entered_; }

private:
    bool entered_ = false;
};

// Whether n more bytes of the buffer are there; else 502 with the detail.
bool holds(const diskBuffer &buffer, std::int64_t n, const char *detail)
{
    // With an error already pending the answer is false without a new report, so callers can
    // simply return.
    if (errorPending())
        return false;
    // The count is 64-bit so that products such as 18LL * n are compared without overflow; a
    // negative count fails as well.
    if (n >= 0 && buffer.remaining() >= n)
        return true;
    reportUnderflow(detail);
    return false;
}

// ---- Font records -----------------------------------------------------------------------

void writeFontRecord(diskBuffer &buffer, const platform::LogicalFont *font)
{
    // Starting from zeros makes a missing font 50 zero bytes. Its height is then 0, which is how
    // readFontRecord tells that there is no font.
    std::uint8_t bytes[fontRecordBytes] = {};
    if (font) {
        // Each number is cut to its low 16 bits, and a negative height such as -12 comes back
        // unchanged through getInt16.
        storeLE16(bytes + 0, static_cast<std::uint16_t>(font->height));
        storeLE16(bytes + 2, static_cast<std::uint16_t>(font->width));
        storeLE16(bytes + 4, static_cast<std::uint16_t>(font->escapement));
        storeLE16(bytes + 6, static_cast<std::uint16_t>(font->orientation));
        storeLE16(bytes + 8, static_cast<std::uint16_t>(font->weight));
        // The order of these eight bytes is part of the file layout and must match the assignments
        // in readFontRecord.
        const std::uint8_t flags[8] = {font->italic,  font->underline,     font->strikeOut,
                                       font->charSet, font->outPrecision,  font->clipPrecision,
                                       font->quality, font->pitchAndFamily};
        std::memcpy(bytes + 10, flags, sizeof flags);
        // The face name zero-padded after its terminator.
        const std::string_view face = font->faceNameText();
        // At most 31 characters are copied into the 32-byte name, so its last byte stays zero as
        // the terminator.
        std::memcpy(bytes + 18, face.data(), std::min<std::size_t>(face.size(), 31));
    }
    buffer.putBytes(bytes, fontRecordBytes);
}

// A font record; false for 50 bytes of height 0 (no font).
bool readFontRecord(diskBuffer &buffer, platform::LogicalFont &font)
{
    // The caller's font is reset first, so nothing of its former content outlasts the read.
    font = platform::LogicalFont{};
    font.height = buffer.getInt16();
    font.width = buffer.getInt16();
    font.escapement = buffer.getInt16();
    font.orientation = buffer.getInt16();
    font.weight = buffer.getInt16();
    std::uint8_t flags[8] = {};
    buffer.getBytes(flags, sizeof flags);
    font.italic = flags[0];
    font.underline = flags[1];
    font.strikeOut = flags[2];
    font.charSet = flags[3];
    font.outPrecision = flags[4];
    font.clipPrecision = flags[5];
    font.quality = flags[6];
    font.pitchAndFamily = flags[7];
    char face[32] = {};
    buffer.getBytes(face, sizeof face);
    // A name without its terminator is cut at 31 bytes.
    font.setFaceName(std::string_view(face, strnlen(face, 31)));
    // The full 50 bytes are consumed even for an empty font, so the next field is read at its
    // right place whatever the caller does with the answer.
    return font.height != 0;
}

// ---- The graph-object part ----------------------------------------------------------

// The fields of a graph-object part as read, before the object is made.
struct ObjectPart {
    // The children are kept as entries only. They are loaded by readChildren once the object
    // itself exists and its own fields are read, because each child is made with its parent.
    int x = 0, y = 0, width = 0, height = 0;
    std::uint16_t layer = 0;
    bool hasFont = false;
    platform::LogicalFont font;
    std::vector<ObjEntry> children;
};

// Declared ahead because the readers recurse: readChildren calls readChild, which makes the object
// and calls readChildren for the children of that object.
std::unique_ptr<GraphObject> readChild(workIOFile &file, const ObjEntry &entry,
                                       GraphObject &parent);
std::unique_ptr<Graph> readOldGraphRecord(diskBuffer &buffer, GraphObject *parent);

// Writes every child's record (an empty slot: nothing), then the part.
bool writeObjectPart(GraphObject &object, diskBuffer &buffer, workIOFile &file);

// Reads the part common to graph objects: child count, position, size, layer, font, then the child
// entries. Failures are reported through the pending error and not through the result, so the
// caller has to test errorPending() before it uses the part.
ObjectPart readObjectPart(diskBuffer &buffer)
{
    ObjectPart part;
    // The count comes first but the entries come last, after the font, so it is kept until the
    // fixed fields have been read.
    const int n = buffer.getInt16();
    // Only x and y were widened from int16 to int32; width, height and layer are int16 in both
    // layouts.
    const bool oldPositions = buffer.file()->version() <= versionWithInt16Positions;
    part.x = oldPositions ? buffer.getInt16() : buffer.getInt32();
    part.y = oldPositions ? buffer.getInt16() : buffer.getInt32();
    part.width = buffer.getInt16();
    part.height = buffer.getInt16();
    part.layer = static_cast<std::uint16_t>(buffer.getInt16());
    part.hasFont = readFontRecord(buffer, part.font);
    // Tested apart from the size check so that a negative count gets its own message; holds then
    // finds the error pending and adds nothing.
    if (n < 0 && !errorPending())
        reportUnderflow("a graph object with a negative count of children");
    // An entry takes 18 bytes, so 3 children need 54 remaining bytes. The test comes before the
    // reserve, which keeps a damaged count from deciding how much memory is taken.
    if (n < 0 ||
        !holds(buffer, 18LL * n, "a graph object with more children than its record holds"))
        return part;
    part.children.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n && !errorPending(); ++i)
        part.children.push_back(buffer.getObjEntry());
    return part;
}

// Position, size, layer and font of the part onto the object.
void applyObjectPart(const ObjectPart &part, GraphObject &object)
{
    object.x = part.x;
    object.y = part.y;
    object.width = part.width;
    object.height = part.height;
    object.layer = part.layer;
    // Without a stored font the object's own font record is cleared, so one set while the object
    // was constructed does not outlast the load.
    if (part.hasFont)
        object.setFontRecord(part.font);
    else
        object.clearFontRecord();
}

// The children of the part made under the object, in order (an entry of
// another kind, or a cleared one, stays an empty slot).
bool readChildren(const ObjectPart &part, GraphObject &object, workIOFile &file)
{
    // Children the object already has are dropped, so the list afterwards follows the entries of
    // the record slot by slot.
    object.children().clear();
    for (const ObjEntry &entry : part.children) {
        std::unique_ptr<GraphObject> child = readChild(file, entry, object);
        // A null child means two things: with an error pending the load is given up, without one
        // the null is stored so that later children keep their index.
        if (errorPending())
            return false;
        object.children().push_back(std::move(child));
    }
    return true;
}

// ---- Object records ----------------------------------------------------------------

bool writeTextObjectRecord(GrTextObject &text, workIOFile &file, ObjEntry &entry)
{
    // Size of the main part: 66 bytes of object part, 18 for the text's entry, 6 for three int16
    // and 18 for nine flags make 108, plus 18 for each child.
    diskBuffer buffer(file, 20, 108 + 18LL * text.childCount());
    // The children's records go to the file during this call. If one fails, the function returns
    // before its own record is written.
    if (!writeObjectPart(text, buffer, file))
        return false;
    (void)buffer.putString(text.text);
    buffer.putInt16(static_cast<std::int16_t>(text.carried));
    buffer.putInt16(static_cast<std::int16_t>(text.fixedWidth));
    buffer.putInt16(static_cast<std::int16_t>(text.tabWidth));
    // Flags are bytes in memory but int16 in the file. readTextFields lists them in the same
    // order, and the two lists must change together.
    const std::uint8_t flags[9] = {text.left,        text.right,        text.centre,
                                   text.box,         text.top,          text.bottom,
                                   text.leftRotated, text.rightRotated, text.user};
    for (std::uint8_t flag : flags)
        buffer.putInt16(flag);
    return buffer.writeRecord(entry, nullptr, 0);
}

// Takes up the buffer right after the object part and reads in the order of writeTextObjectRecord.
// The flags are narrowed from int16 back to bytes.
void readTextFields(diskBuffer &buffer, GrTextObject &text)
{
    text.text = buffer.getString();
    text.carried = buffer.getInt16();
    text.fixedWidth = buffer.getInt16();
    text.tabWidth = buffer.getInt16();
    std::uint8_t *flags[9] = {&text.left,        &text.right,        &text.centre,
                              &text.box,         &text.top,          &text.bottom,
                              &text.leftRotated, &text.rightRotated, &text.user};
    for (std::uint8_t *flag : flags)
        *flag = static_cast<std::uint8_t>(buffer.getInt16());
    text.recordFont = 0;
}

bool writeLegendRecord(Legend &legend, workIOFile &file, ObjEntry &entry)
{
    diskBuffer buffer(file, 21, 74 + 18LL * legend.childCount());
    if (!writeObjectPart(legend, buffer, file))
        return false;
    buffer.putInt16(static_cast<std::int16_t>(legend.rows));
    buffer.putInt16(static_cast<std::int16_t>(legend.columns));
    buffer.putInt16(static_cast<std::int16_t>(legend.sampleLength));
    return buffer.writeRecord(entry, nullptr, 0);
}

// Must run after applyObjectPart: for an old legend it looks at the legend's own font, which that
// call has just set, and moves it to the graph.
void readLegendFields(diskBuffer &buffer, Legend &legend, Graph &graph)
{
    legend.rows = buffer.getInt16();
    // The column count is forced into 1 to 5, so a stored 0 becomes 1 and a stored 9 becomes 5.
    legend.columns = std::clamp<int>(buffer.getInt16(), 1, 5);
    legend.sampleLength = buffer.getInt16();
    // The old tail is four int16 and two column bytes, 10 in all. An old record with less left is
    // accepted as one without the tail, not reported as damaged.
    if (buffer.file()->version() > versionWithInt16Positions || buffer.remaining() < 10)
        return;
    // Old legends carry their own place: the position code, the user position
    // (1/7200 inch), the box flag and the columns. A graph has one legend, so
    // its place and its own font are handed over to the graph's record, which
    // newer legends read them from and which saves them again.
    const int code = buffer.getInt16();
    const int userX = buffer.getInt16();
    const int userY = buffer.getInt16();
    const int boxed = buffer.getInt16();
    std::uint8_t columns[2] = {};
    buffer.getBytes(columns, 2);
    GrAttributes &record = graph.attributes();
    LegendPosition &place = record.legendSettings;
    // Codes outside 0 to 5 fall back to 0.
    place.legendPosition = code >= 0 && code <= 5 ? code : 0;
    place.legendInBox = boxed != 0 ? 1 : 0;
    // Only a digit from 1 to 9 is kept as the column setting; other bytes become 'A'. The second
    // byte is set to zero below to end the text.
    place.legendColumns[0] =
        columns[0] >= '1' && columns[0] <= '9' ? static_cast<char>(columns[0]) : 'A';
    place.legendColumns[1] = 0;
    // Code 5 is the user position, the one case in which the two stored coordinates are used. A
    // stored 10800 gives 10800 / 7200 = 1.5 inches, which is kept as text.
    if (place.legendPosition == 5) {
        const auto inches = [](int units) { return std::clamp(units / 7200.0, -49.9, 49.9); };
        setFixedText(place.legendXText, formatNumberInField(inches(userX), 5.2f).view());
        setFixedText(place.legendYText, formatNumberInField(inches(userY), 5.2f).view());
    }
    // The font is copied before it is cleared, because own points into the legend's record.
    if (const platform::LogicalFont *own = legend.ownFontRecord()) {
        record.textFont = *own;
        legend.clearFontRecord();
    }
}

// Serves the three scale kinds, which share the object part and differ in record type and tail:
// the data scale adds its axis, the time scale nothing, the user scale its bins.
bool writeScaleRecord(GraphObject &scale, workIOFile &file, ObjEntry &entry)
{
    // Type 26 with 66 bytes is the bare object part. The data scale adds one int16 for 68, the
    // user scale an int16, three doubles and a float for 96.
    int type = 26;
    std::int64_t capacity = 66;
    if (scale.kind() == graphObjectDataScale) {
        type = 25;
        capacity = 68;
    } else if (scale.kind() == graphObjectUserScale) {
        type = 27;
        capacity = 96;
    }
    diskBuffer buffer(file, type, capacity + 18LL * scale.childCount());
    if (!writeObjectPart(scale, buffer, file))
        return false;
    if (type == 25)
        buffer.putInt16(static_cast<std::int16_t>(static_cast<DataScaleObject &>(scale).axis()));
    // The order count, start, width, label step, offset is the one makeObjectOfRecord reads.
    if (type == 27) {
        const auto &user = static_cast<UserScaleObject &>(scale);
        buffer.putInt16(static_cast<std::int16_t>(user.binCount));
        buffer.putDouble(user.startValue);
        buffer.putDouble(user.binWidth);
        buffer.putDouble(user.labelStep);
        buffer.putFloat32(static_cast<float>(user.binOffset));
    }
    return buffer.writeRecord(entry, nullptr, 0);
}

// The tail is two doubles, five bytes and two int32, 29 bytes after the 66 of the object part,
// which gives 95.
bool writeDrawRecord(DrawObj &draw, workIOFile &file, ObjEntry &entry)
{
    diskBuffer buffer(file, 28, 95 + 18LL * draw.childCount());
    if (!writeObjectPart(draw, buffer, file))
        return false;
    buffer.putDouble(draw.from);
    buffer.putDouble(draw.to);
    buffer.putByte(draw.timeAxis ? 1 : 0);
    buffer.putByte(static_cast<std::uint8_t>(draw.axis));
    buffer.putByte(draw.line ? 1 : 0);
    buffer.putByte(static_cast<std::uint8_t>(draw.linePattern));
    buffer.putByte(static_cast<std::uint8_t>(draw.widthIndex));
    buffer.putInt32(static_cast<std::int32_t>(draw.shadeColour));
    buffer.putInt32(static_cast<std::int32_t>(draw.lineColour));
    return buffer.writeRecord(entry, nullptr, 0);
}

// Reads the fields after the object part and makes the object, or returns null with the error set.
// The caller applies the object part afterwards.
std::unique_ptr<DrawObj> readDrawObject(diskBuffer &buffer, GraphObject &parent)
{
    const int version = buffer.file()->version();
    double from = 0, to = 0;
    // These defaults hold for old records, which store neither the axis kind nor the axis number.
    bool timeAxis = true, line = false;
    int axis = 2;
    if (version <= versionWithOldDrawObj) {
        from = buffer.getInt32();
        to = buffer.getInt32();
        // Old records have no line switch: equal ends mean a line, different ends a shade. From 12
        // to 12 is a line, from 12 to 15 a shade.
        line = from == to;
    } else {
        from = buffer.getDouble();
        to = buffer.getDouble();
        timeAxis = buffer.getByte() != 0;
        axis = buffer.getByte();
        line = buffer.getByte() != 0;
    }
    // Checked before the object is made, so a NaN, an infinity or a magnitude above 1e37 never
    // reaches the drawing object.
    if (!std::isfinite(from) || !std::isfinite(to) || std::fabs(from) > 1e37 ||
        std::fabs(to) > 1e37) {
        reportUnderflow("a line or shade at a position that is no number a graph can draw");
        return nullptr;
    }
    // An axis byte above 2 is taken as 2. The stored ends and switches are assigned again below,
    // so they hold whatever the constructor derives from its arguments.
    auto draw = std::make_unique<DrawObj>(&parent, std::min(axis, 2), from, to, line, -1, 0, -1.0);
    draw->from = from;
    draw->to = to;
    draw->line = line;
    draw->timeAxis = timeAxis;
    // Records of earlier versions end before these fields; their pattern, width and colours stay
    // as the constructor set them.
    if (version > versionWithOldWidths) {
        draw->linePattern = buffer.getByte();
        draw->widthIndex = buffer.getByte();
        draw->shadeColour = static_cast<platform::Colour>(buffer.getInt32());
        draw->lineColour = static_cast<platform::Colour>(buffer.getInt32());
    }
    return draw;
}

// Writes the record of one child; the base kind writes nothing (cleared entry).
bool writeChildRecord(GraphObject &child, workIOFile &file, ObjEntry &entry)
{
    // The entry is cleared first, so a kind without a record leaves an empty entry. readChild
    // turns that into an empty slot without an error.
    entry = ObjEntry{};
    switch (child.kind()) {
    case graphObjectGraph:
        return writeGraphRecord(*child.asGraph(), file, entry);
    case graphObjectLegend:
        return writeLegendRecord(static_cast<Legend &>(child), file, entry);
    case graphObjectText:
        return writeTextObjectRecord(static_cast<GrTextObject &>(child), file, entry);
    case graphObjectDataScale:
    case graphObjectTimeScale:
    case graphObjectUserScale:
        return writeScaleRecord(child, file, entry);
    case graphObjectDrawing:
        return writeDrawRecord(static_cast<DrawObj &>(child), file, entry);
    }
    return true;
}

// Writes the children before it puts anything into the buffer, because the parent stores their
// entries and those are filled in only when each child's record is written. Through
// writeChildRecord this descends the whole tree, deepest records first.
bool writeObjectPart(GraphObject &object, diskBuffer &buffer, workIOFile &file)
{
    std::vector<ObjEntry> entries;
    for (auto &child : object.children()) {
        // A fresh entry for each slot: an empty slot keeps its cleared entry and still takes 18
        // bytes, so the positions of the other children are preserved.
        ObjEntry entry;
        if (child && !writeChildRecord(*child, file, entry))
            return false;
        entries.push_back(entry);
    }
    buffer.putInt16(static_cast<std::int16_t>(object.childCount()));
    buffer.putInt32(object.x);
    buffer.putInt32(object.y);
    buffer.putInt16(static_cast<std::int16_t>(object.width));
    buffer.putInt16(static_cast<std::int16_t>(object.height));
    buffer.putInt16(static_cast<std::int16_t>(object.layer));
    writeFontRecord(buffer, object.ownFontRecord());
    // The entries follow the font, where readObjectPart expects them.
    for (const ObjEntry &entry : entries)
        buffer.putObjEntry(entry);
    return !errorPending();
}

// A graph object of the record's kind made under the parent; null for a
// kind that is no graph object (and on error).
std::unique_ptr<GraphObject> makeObjectOfRecord(diskBuffer &buffer, const ObjectPart &part,
                                                GraphObject &parent)
{
    // Null when the parent is no graph. Legends and scales need a graph and then give null without
    // an error; texts and drawings accept other parents.
    Graph *graph = parent.asGraph();
    switch (buffer.entry().recordType) {
    case 20: {
        auto text = std::make_unique<GrTextObject>(&parent, false);
        applyObjectPart(part, *text);
        readTextFields(buffer, *text);
        return text;
    }
    case 21: {
        if (!graph)
            return nullptr;
        auto legend = std::make_unique<Legend>(*graph);
        // The part is applied before the legend's fields are read, since readLegendFields may hand
        // the font set here over to the graph.
        applyObjectPart(part, *legend);
        readLegendFields(buffer, *legend, *graph);
        return legend;
    }
    case 25: {
        if (!graph)
            return nullptr;
        // The axis number is forced into 0 to 3 before it reaches the constructor.
        const int axis = std::clamp<int>(buffer.getInt16(), 0, 3);
        auto scale = std::make_unique<DataScaleObject>(*graph, axis);
        applyObjectPart(part, *scale);
        return scale;
    }
    case 26:
    case 27: {
        if (!graph)
            return nullptr;
        // The three extra int16 stand ahead of the fields of both types, so they are skipped
        // before the branch.
        if (buffer.file()->version() < versionWithOldTimeScale)
            for (int skipped = 0; skipped < 3; ++skipped)
                (void)buffer.getInt16();
        std::unique_ptr<TimeScaleObject> scale;
        if (buffer.entry().recordType == 26) {
            scale = std::make_unique<TimeScaleObject>(*graph);
        } else {
            // The fields are read into locals first because C++ does not fix the order in which
            // function arguments are evaluated; reading them inside the call could mix them up.
            const int count = buffer.getInt16();
            const double start = buffer.getDouble();
            const double width = buffer.getDouble();
            const double step = buffer.getDouble();
            const float offset = buffer.getFloat32();
            auto user = std::make_unique<UserScaleObject>(*graph, start, width, count,
                                                          static_cast<int>(offset));
            user->labelStep = step;
            scale = std::move(user);
        }
        applyObjectPart(part, *scale);
        return scale;
    }
    case 28: {
        std::unique_ptr<DrawObj> draw = readDrawObject(buffer, parent);
        if (!draw)
            return nullptr;
        applyObjectPart(part, *draw);
        return draw;
    }
    default:
        return nullptr;
    }
}

std::unique_ptr<GraphObject> readChild(workIOFile &file, const ObjEntry &entry, GraphObject &parent)
{
    // A type outside this list, or an entry of length 0, gives null without an error, and
    // readChildren keeps it as an empty slot. A type newly added to makeObjectOfRecord must also
    // be let through here.
    const int type = entry.recordType;
    const bool known = (type >= 20 && type <= 22) || (type >= 25 && type <= 28) ||
                       type == recordGraph || type == recordGraphOther;
    if (errorPending() || !known || entry.totalLength == 0)
        return nullptr;
    // Lives until the function returns, so the record counts as open while its children are read
    // and a descendant pointing back to it is caught.
    RecordGuard guard(entry);
    diskBuffer buffer;
    if (!guard.entered() || !buffer.load(entry, file))
        return nullptr;
    // Graphs have readers of their own, which read the object part and the children themselves, so
    // they branch off before the shared path.
    if (type == recordGraph || type == recordGraphOther)
        return readGraphRecord(buffer, &parent);
    if (type == recordGraphFlagged)
        return readOldGraphRecord(buffer, &parent);
    const ObjectPart part = readObjectPart(buffer);
    if (errorPending())
        return nullptr;
    std::unique_ptr<GraphObject> object = makeObjectOfRecord(buffer, part, parent);
    // The object's own fields come out of the buffer before the children are loaded, each through
    // a buffer of its own. On failure the half-built object is destroyed with its pointer.
    if (!object || errorPending() || !readChildren(part, *object, file))
        return nullptr;
    return object;
}

// ---- Attribute records --------------------------------------------------------------

void putFixed(diskBuffer &buffer, const char *text, int n)
{
    buffer.putBytes(text, n);
}

// A fixed text field, kept zero-terminated.
template <std::size_t N> void getFixed(diskBuffer &buffer, char (&field)[N], int n)
{
    // The local buffer limits n to 32; the callers pass 6, 8 and 16. A field filled to its last
    // byte has no terminator, so strnlen stops at n.
    char bytes[32] = {};
    buffer.getBytes(bytes, n);
    setFixedText(field, std::string_view(bytes, strnlen(bytes, static_cast<std::size_t>(n))));
}

// Seven bytes, two doubles, a font and two 16-byte texts make 7 + 16 + 50 + 32 = 105 bytes per
// axis. The numeric limits go minimum first, the texts maximum first; readAxisBlock follows the
// same order.
void writeAxisBlock(diskBuffer &buffer, const AxisSettings &axis)
{
    buffer.putByte(static_cast<std::uint8_t>(axis.scaleType));
    buffer.putByte(static_cast<std::uint8_t>(axis.rangeMode));
    buffer.putByte(static_cast<std::uint8_t>(axis.ticks));
    buffer.putByte(axis.labelsHidden);
    buffer.putByte(axis.grid);
    buffer.putByte(axis.zeroLine);
    buffer.putByte(axis.invert);
    buffer.putDouble(axis.minLimit);
    buffer.putDouble(axis.maxLimit);
    writeFontRecord(buffer, &axis.labelFont);
    putFixed(buffer, axis.maxText, 16);
    putFixed(buffer, axis.minText, 16);
}

// False with error 504 for an axis whose label font is empty.
bool readAxisBlock(diskBuffer &buffer, AxisSettings &axis)
{
    axis.scaleType = buffer.getByte();
    axis.rangeMode = buffer.getByte();
    axis.ticks = buffer.getByte();
    axis.labelsHidden = buffer.getByte();
    axis.grid = buffer.getByte();
    axis.zeroLine = buffer.getByte();
    axis.invert = buffer.getByte();
    axis.minLimit = buffer.getDouble();
    axis.maxLimit = buffer.getDouble();
    if (!std::isfinite(axis.minLimit) || !std::isfinite(axis.maxLimit)) {
        reportUnderflow("an axis whose limits are no numbers");
        return false;
    }
    // The missing font is noted but judged only after the texts are read and a pending read error
    // is ruled out, so a block that ends early keeps its own error.
    const bool hasFont = readFontRecord(buffer, axis.labelFont);
    getFixed(buffer, axis.maxText, 16);
    getFixed(buffer, axis.minText, 16);
    if (errorPending())
        return false;
    if (!hasFont) {
        setErrorWithText(errDirectoryIndexRange, vstring(),
                         vstring("a graph axis without its label font"));
        return false;
    }
    return true;
}

// Writes 14 bytes and the text's 18-byte entry, 32 in all. Only the axis in use is stored; the
// reader sets the requested axis to the same value.
void writeSeriesEntry(diskBuffer &buffer, const GrSeriesAttr &entry)
{
    buffer.putInt32(static_cast<std::int32_t>(entry.lineColour));
    buffer.putInt32(static_cast<std::int32_t>(entry.fillColour));
    buffer.putByte(entry.lineByte);
    buffer.putByte(entry.symbolByte);
    buffer.putByte(entry.widthIndex);
    buffer.putByte(entry.greyShade);
    buffer.putByte(entry.hatch);
    buffer.putByte(entry.axisInUse);
    (void)buffer.putString(entry.legendText);
}

void readSeriesEntry(diskBuffer &buffer, GrSeriesAttr &entry, int version)
{
    entry.lineColour = static_cast<platform::Colour>(buffer.getInt32());
    entry.fillColour = static_cast<platform::Colour>(buffer.getInt32());
    entry.lineByte = buffer.getByte();
    entry.symbolByte = buffer.getByte();
    entry.widthIndex = buffer.getByte();
    // Older width indexes count from two lower: a stored 1 becomes 3. The writer stores the newer
    // index, so the shift applies once.
    if (version < versionWithOldWidths)
        entry.widthIndex = static_cast<std::uint8_t>(entry.widthIndex + 2);
    entry.greyShade = buffer.getByte();
    entry.hatch = buffer.getByte();
    entry.axisInUse = entry.axisRequested = buffer.getByte();
    entry.legendText = buffer.getString();
}

// Reads the fields up to the axis blocks, in the order writeAttributeRecord puts them. Fields that
// a version lacks must not be read from the buffer, or what follows would be shifted.
void readAttributeFields(diskBuffer &buffer, GrAttributes &a, int version)
{
    getFixed(buffer, a.customHeight, 6);
    getFixed(buffer, a.customWidth, 6);
    a.frameSize = buffer.getByte();
    a.boxed = buffer.getByte();
    a.indent = buffer.getByte();
    a.legendShown = buffer.getByte();
    a.useColour = buffer.getByte();
    a.stacked = buffer.getByte();
    a.barLabelAbove = buffer.getByte();
    a.barLabelInside = buffer.getByte();
    a.spaceBars = buffer.getByte();
    a.pieLabels = buffer.getByte();
    a.solidAlways = buffer.getByte();
    a.patternAlways = buffer.getByte();
    a.yellowBackground = buffer.getByte();
    a.frameWidthIndex = buffer.getByte();
    // Records before this version hold one more byte here. It is consumed to keep the position,
    // and the width index becomes 3 whatever was stored.
    if (version < versionWithFrameWidthByte) {
        (void)buffer.getByte();
        a.frameWidthIndex = 3;
    }
    a.dualScaleCrossing = buffer.getByte();
    // The three switches stand between other fields, so each is tested in its place. In older
    // records they take no byte and are set to 0.
    const bool switches = version > versionWithAxisSwitches;
    a.labelBothAxes = switches ? buffer.getByte() : 0;
    a.dateFormat = buffer.getByte();
    a.dateSeparator = buffer.getByte();
    a.dateTickMode = buffer.getByte();
    a.noMinorTicks = switches ? buffer.getByte() : 0;
    a.noIntervalLabels = switches ? buffer.getByte() : 0;
    getFixed(buffer, a.dateTickStart, 16);
    getFixed(buffer, a.dateTickStep, 16);
    a.legendSettings.legendPosition = buffer.getByte();
    a.legendSettings.legendInBox = buffer.getByte();
    buffer.getBytes(a.legendSettings.legendColumns, 2);
    // Zeroed because the second byte serves as the terminator of the one-character setting.
    a.legendSettings.legendColumns[1] = 0;
    getFixed(buffer, a.legendSettings.legendXText, 8);
    getFixed(buffer, a.legendSettings.legendYText, 8);
    (void)readFontRecord(buffer, a.textFont);
    a.specialKind = buffer.getInt16();
    a.xyConnection = buffer.getInt16();
    a.graphType = buffer.getInt32();
    a.isMultiple = buffer.getByte();
    // Comes after the graph type is read, since special kind 3 overrides the stored type.
    if (a.specialKind == 3)
        a.graphType = graphTypeBarVariant;
}

// ---- Plotted series records ------------------------------------------------------------

bool writeSeriesRecord(const GrSeries &entry, const Graph &graph, workIOFile &file, ObjEntry &out)
{
    diskBuffer buffer(file, recordGrSeries, seriesRecordBytes);
    const sample *over = graph.graphSample();
    // Both ends count: a sample from 5 to 24 spans 24 - 5 + 1 = 20 observations. Without a sample
    // the span is 0.
    buffer.putInt32(over ? over->last() - over->first() + 1 : 0);
    // Without a value array the count is written as 0 whatever valueCount says, so that the count
    // and the trailing block agree, as the reader demands.
    const int count = entry.values ? entry.valueCount : 0;
    buffer.putInt32(count);
    buffer.putDouble(entry.minimum);
    buffer.putDouble(entry.maximum);
    buffer.putDouble(entry.mean);
    buffer.putDouble(entry.deviation);
    std::vector<std::uint8_t> trailing(static_cast<std::size_t>(count) * 2);
    // Codes are stored low byte first, two bytes each, in a block that follows the main part.
    for (int k = 0; k < count; ++k)
        storeLE16(trailing.data() + 2 * k, entry.values[k]);
    return buffer.writeRecord(out, trailing.empty() ? nullptr : trailing.data(),
                              static_cast<std::int64_t>(trailing.size()));
}

// Reads a plotted series record into the entry: summary and codes.
bool readSeriesRecord(workIOFile &file, const ObjEntry &entry, GrSeries &into)
{
    if (entry.recordType != recordGrSeries) {
        reportUnderflow("a plotted series entry that refers to a record of another kind");
        return false;
    }
    diskBuffer buffer;
    // The whole fixed part is checked once here, so the reads below need no tests of their own.
    if (!buffer.load(entry, file) ||
        !holds(buffer, seriesRecordBytes, "a plotted series record shorter than 40 bytes"))
        return false;
    into.sampleSpan = buffer.getInt32();
    const std::int32_t count = buffer.getInt32();
    into.minimum = buffer.getDouble();
    into.maximum = buffer.getDouble();
    into.mean = buffer.getDouble();
    into.deviation = buffer.getDouble();
    // Values a graph can draw: finite and within the range graphs hold.
    for (double value : {into.minimum, into.maximum, into.mean, into.deviation})
        if (!std::isfinite(value) || std::fabs(value) > 1e37) {
            reportUnderflow("a plotted series whose range is no number a graph can draw");
            return false;
        }
    // The count must account for the trailing block exactly: 50 codes need 100 bytes. Taken in 64
    // bits, a huge count cannot wrap round to a matching length.
    if (count < 0 || 2LL * count != entry.trailingLength) {
        reportUnderflow("a plotted series whose value count does not match its values");
        return false;
    }
    // An empty series is valid and ends with a count of 0 and no array.
    into.valueCount = count;
    into.values.reset();
    if (count == 0)
        return true;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * 2);
    // The codes begin directly after the main part, hence the record's position plus its main
    // length.
    if (!file.readAt(static_cast<std::int64_t>(entry.filePosition) + entry.mainLength(),
                     static_cast<std::int64_t>(bytes.size()), bytes.data()))
        return false;
    into.values = std::make_unique<std::uint16_t[]>(static_cast<std::size_t>(count));
    // These bytes come straight from the file, so the byte order is settled here: 01 02 is 0x0201
    // in a little-endian file and 0x0102 in a big-endian one.
    const bool swapped = file.isBigEndian();
    for (int k = 0; k < count; ++k) {
        const std::uint8_t *at = bytes.data() + 2 * k;
        into.values[k] = swapped ? static_cast<std::uint16_t>(at[0] << 8 | at[1])
                                 : static_cast<std::uint16_t>(at[1] << 8 | at[0]);
    }
    return true;
}

// ---- Old graph records (tag 22) and their option records (tag 24) -------------------------

constexpr int versionWithOldResolution = 800002;
constexpr int versionWithArrangement = 800010;
constexpr int versionWithOldXyConnection = 800013;
constexpr int versionWithStoredObservations = 800020;
// With this choice the graph holds other graphs: the record has no sample, legends, series counts
// or values, and readOldGraphRecord skips them all.
constexpr int oldTypeMultiple = 99;
// Marks a missing observation in the old float blocks and an absent residual band. It is compared
// for equality, so it has to remain a float constant.
constexpr float oldMissingValue = 1e-37f;

// The option record of an old graph: its switches as read.
struct OldGraphOptions {
    std::uint8_t packed[4] = {};
    char limitTexts[4][16] = {}; // maximum and minimum text of the left and the right axis
    int rangeTextSwitch = 0;
    int typeChoice = 0;
    int stacked = 0;
    int scaleSwitches[3] = {};
    int residualGraph = 0;
    int numericRange = 0;
    // Ten patterns serve all series: series i takes pattern i % 10, so index 12 uses pattern 2.
    int patterns[10] = {};
    int xyConnection = 0;
    int lineSeriesFrom = -1; // the scatter choice's first series drawn as a line, plus one
};

bool readOldOptions(workIOFile &file, const ObjEntry &entry, OldGraphOptions &options)
{
    if (entry.recordType != recordGrAttr30 || entry.totalLength == 0) {
        reportUnderflow("an old graph record without its option record");
        return false;
    }
    // Lasts to the end of this function, since the option record is read completely here.
    RecordGuard guard(entry);
    diskBuffer buffer;
    if (!guard.entered() || !buffer.load(entry, file))
        return false;
    buffer.getBytes(options.packed, 4);
    options.typeChoice = options.packed[3];
    for (auto &text : options.limitTexts) {
        buffer.getBytes(text, 16);
        // The last byte is overwritten so that a full field still ends as a text.
        text[15] = 0;
    }
    options.rangeTextSwitch = buffer.getInt16();
    options.typeChoice = buffer.getInt16();
    options.stacked = buffer.getInt16();
    // Four int16 that nothing here uses are read to reach the scale switches.
    for (int skipped = 0; skipped < 4; ++skipped)
        (void)buffer.getInt16();
    for (int &scale : options.scaleSwitches)
        scale = buffer.getInt16();
    options.residualGraph = buffer.getInt16();
    options.numericRange = buffer.getInt16();
    for (int &pattern : options.patterns)
        pattern = buffer.getInt16();
    // Older option records end before these two fields; the defaults 0 and -1 then stand, and -1
    // means that no scatter series is drawn as a line.
    if (file.version() > versionWithOldXyConnection) {
        options.xyConnection = buffer.getInt16();
        options.lineSeriesFrom = buffer.getInt16();
    }
    return !errorPending();
}

// The graph type of an old type choice.
int oldGraphType(int choice)
{
    // A choice that is not listed, 0 included, becomes a line graph and is no error.
    switch (choice) {
    case 1:
        return graphTypeStackedLine;
    case 2:
        return graphTypeBar;
    case 3:
        return graphTypeStackedBar;
    case 4:
        return graphTypeMixedBarLine;
    case 5:
        return graphTypeScatter;
    case 6:
        return graphTypeXYLine;
    case 7:
        return graphTypeErrorBar;
    case 8:
        return graphTypePie;
    case 50:
        return graphTypeBarVariant;
    case oldTypeMultiple:
        return graphTypeMultiple;
    default:
        return graphTypeLine;
    }
}

// The attribute record an old option record stands for.
void convertOldOptions(const OldGraphOptions &o, int seriesCount, Graph &graph)
{
    // Call it only after the object part is applied and the arrangement values are read: the label
    // fonts come from the graph's font and the numeric range from those values.
    GrAttributes &a = graph.attributes();
    const std::uint8_t b0 = o.packed[0], b1 = o.packed[1], b2 = o.packed[2];
    // At least one entry is made, so a graph of graphs, whose series count is 0, gets one too.
    for (int i = 0; i < std::max(seriesCount, 1); ++i) {
        GrSeriesAttr &entry = *a.seriesEntry(i, true);
        const int pattern = o.patterns[i % 10];
        entry.lineByte = static_cast<std::uint8_t>(pattern);
        entry.lineColour = defaultSeriesColor(pattern);
        // Twelve symbols are used in turn: series 13 gets 13 % 12 + 0x80 = 0x81. The scatter case
        // below changes the 0x80 bit.
        entry.symbolByte = static_cast<std::uint8_t>(i % 12 + 0x80);
        entry.widthIndex = 2;
        entry.fillColour = defaultSeriesColor(i % 10);
        entry.hatch = 0;
        entry.axisInUse = entry.axisRequested = 0;
    }
    a.yellowBackground = 1;
    // Bit 0x01 wins over 0x02: crossing is set only when 0x02 stands alone.
    a.dualScaleCrossing = (b0 & 0x01) == 0 && (b0 & 0x02) != 0 ? 1 : 0;
    // When several bits are set the first one tested wins: 0x20 gives 1 even if 0x10 is set too.
    // The scale type in the next line is chosen in the same way.
    const int ticks = (b1 & 0x20) ? 1 : ((b1 & 0x10) ? 2 : 0);
    const int scale = (b0 & 0x04) ? 1 : ((b0 & 0x08) ? 2 : ((b0 & 0x10) ? 3 : 0));
    for (int axis = 0; axis < 3; ++axis) {
        AxisSettings &block = a.axis[axis];
        block.rangeMode = o.rangeTextSwitch ? 2 : 0;
        block.ticks = ticks;
        block.scaleType = scale;
        // The option record has texts for two axes only: 0 and 1 are the maximum and minimum of
        // axis 0, 2 and 3 those of axis 1.
        if (axis < 2) {
            setFixedText(block.maxText, std::string_view(o.limitTexts[2 * axis]));
            setFixedText(block.minText, std::string_view(o.limitTexts[2 * axis + 1]));
        }
        if (const platform::LogicalFont *font = graph.fontRecord())
            block.labelFont = *font;
    }
    a.boxed = (b0 & 0x20) ? 1 : 0;
    a.legendShown = (b0 & 0x40) ? 1 : 0;
    a.axis[2].grid = (b0 & 0x80) ? 1 : 0;
    a.axis[1].grid = (b1 & 0x01) ? 1 : 0;
    a.useColour = (b1 & 0x02) ? 1 : 0;
    a.axis[0].zeroLine = (b1 & 0x40) ? 1 : 0;
    a.indent = (b1 & 0x80) ? 1 : 0;
    a.solidAlways = (b1 & 0x04) ? 1 : 0;
    // The solid bit has precedence, so the two switches are never both 1. The bar label switches
    // below follow the same pattern.
    a.patternAlways = !(b1 & 0x04) && (b1 & 0x08) ? 1 : 0;
    a.barLabelAbove = (b2 & 0x04) ? 1 : 0;
    a.barLabelInside = !(b2 & 0x04) && (b2 & 0x08) ? 1 : 0;
    a.spaceBars = (b2 & 0x10) ? 1 : 0;
    a.pieLabels = (b2 & 0x80) ? 1 : 0;
    a.stacked = o.stacked ? 1 : 0;
    a.xyConnection = o.xyConnection;
    const int type = oldGraphType(o.typeChoice);
    // The multiple choice is no graph type of its own in the new record: it becomes the isMultiple
    // switch on a line graph.
    if (type == graphTypeMultiple) {
        a.isMultiple = 1;
        a.graphType = graphTypeLine;
    } else {
        a.setGraphType(type == graphTypeScatter ? graphTypeXYLineStored : type);
    }
    a.frameSize = 2;
    // The old scatter choice gets a frame of 3 by 3 and its series sorted into symbols and lines.
    // It follows the general settings because it overrides the frame size and the entry bytes set
    // there.
    if (o.typeChoice == 5) {
        a.setFrameSize(3.0, 3.0, -1.0);
        a.frameSize = 3;
        for (int i = 0; i < seriesCount; ++i) {
            GrSeriesAttr &entry = *a.seriesEntry(i, true);
            // The field is one above the index: a stored 3 makes the series from index 2 on lines,
            // and both 0 and 1 make all of them lines. A negative value leaves them all as
            // symbols.
            const bool line = o.lineSeriesFrom >= 0 && i >= o.lineSeriesFrom - 1;
            // A line series takes its plain pattern and gets 0x80 on its symbol byte; a symbol
            // series gets 0x80 on its line byte and loses it on the symbol byte, so 0x82 becomes
            // 0x02.
            entry.lineByte = line ? static_cast<std::uint8_t>(o.patterns[i % 10])
                                  : static_cast<std::uint8_t>(entry.lineByte | 0x80);
            entry.symbolByte = line ? static_cast<std::uint8_t>(entry.symbolByte | 0x80)
                                    : static_cast<std::uint8_t>(entry.symbolByte & 0x7F);
            if (line)
                entry.lineColour = defaultSeriesColor(i);
        }
    }
    // Either of the two lowest bits puts the series after the first on axis 1; the first stays on
    // axis 0.
    if ((b0 & 0x03) != 0)
        for (int i = 1; i < seriesCount; ++i)
            a.seriesEntry(i, true)->axisRequested = a.seriesEntry(i, true)->axisInUse = 1;
    // Comes after the general range mode and replaces it for axis 0. The maximum is stored ahead
    // of the minimum.
    if (o.numericRange) {
        a.axis[0].rangeMode = 3;
        a.axis[0].minLimit = graph.arrangementValues[1];
        a.axis[0].maxLimit = graph.arrangementValues[0];
    }
    a.textFont = defaultGraphFont();
}

// The values of an old graph's trailing block, transformations undone: false
// with the error set (54 for a cumulated series without values).
bool undoOldTransformations(std::vector<float> &block, int seriesCount, int observations,
                            bool standardised, bool logarithm, bool cumulated)
{
    // The block starts with four summary floats per series, then holds the values series by
    // series. With 2 series of 10 observations, observation 3 of series 1 is at 8 + 10 + 3 = 21.
    const auto value = [&](int series, int obs) -> float & {
        return block[static_cast<std::size_t>(4 * seriesCount + series * observations + obs)];
    };
    const auto missing = [](float v) { return v == oldMissingValue || !std::isfinite(v); };
    for (int i = 0; i < seriesCount; ++i) {
        // Mean and deviation are pairs in the second half of the summary: with 2 series, those of
        // series 1 are at 6 and 7.
        const float mean = block[static_cast<std::size_t>(2 * seriesCount + 2 * i)];
        const float deviation = block[static_cast<std::size_t>(2 * seriesCount + 2 * i + 1)];
        for (int obs = 0; obs < observations; ++obs) {
            float &v = value(i, obs);
            if (missing(v))
                continue;
            // The scaling is undone before the logarithm, as the mean and deviation belong to the
            // logged values when both were applied.
            if (standardised)
                v = v * deviation + mean;
            if (logarithm)
                v = static_cast<float>(std::exp(static_cast<double>(v)));
        }
    }
    if (!cumulated)
        return true;
    // Each series holds the total up to itself, so the work goes from the last to the first while
    // the one before is still a total. Stored 2, 5, 9 gives 9 - 5 = 4, then 5 - 2 = 3, and 2
    // stays.
    for (int i = seriesCount - 1; i >= 1; --i) {
        bool any = false;
        for (int obs = 0; obs < observations; ++obs) {
            float &v = value(i, obs);
            const float before = value(i - 1, obs);
            // A difference needs both totals; if either is missing the observation becomes
            // missing.
            if (missing(v) || missing(before)) {
                v = oldMissingValue;
                continue;
            }
            v -= before;
            any = true;
        }
        if (!any) {
            setErrorCode(errTooFewSeriesObservations);
            return false;
        }
    }
    return true;
}

// Three int16 of an axis: skipped, a and b.
void readOldAxis(diskBuffer &buffer, AxisSettings &axis)
{
    (void)buffer.getInt16();
    // A second value other than 0 sets tick mode 3, and either value hides the labels. Zeros
    // change nothing, so what convertOldOptions set remains.
    const int a = buffer.getInt16();
    const int b = buffer.getInt16();
    if (b != 0)
        axis.ticks = 3;
    if (a != 0 || b != 0)
        axis.labelsHidden = 1;
}

std::unique_ptr<Graph> readOldGraphRecord(diskBuffer &buffer, GraphObject *parent)
{
    if (errorPending())
        return nullptr;
    workIOFile &file = *buffer.file();
    const int version = file.version();
    const ObjectPart part = readObjectPart(buffer);
    OldGraphOptions options;
    // The option record is read at once because its type choice decides which fields follow in
    // this record.
    if (!readOldOptions(file, buffer.getObjEntry(), options))
        return nullptr;
    const bool multiple = options.typeChoice == oldTypeMultiple;
    auto graph = std::make_unique<Graph>(graphTypeLine, parent, nullptr);
    // Applied before the options are converted, which take the axis label fonts from the graph.
    applyObjectPart(part, *graph);
    int seriesCount = 0, drawnSeriesCount = 0, observations = 0;
    bool cumulated = false, logarithm = false, standardised = false;
    std::vector<vstring> legends;
    if (!multiple) {
        // The object read is owned here until it proves to be a sample; only then does ownership
        // pass to the graph. Anything else is destroyed, and the check below reports the missing
        // sample.
        std::unique_ptr<object> over(buffer.getObject());
        auto *dates = dynamic_cast<sample *>(over.get());
        if (dates) {
            (void)over.release();
            graph->setGraphSample(std::unique_ptr<sample>(dates));
        }
        // Ten texts are stored whatever the series count, so all ten are read to reach the counts.
        for (int i = 0; i < 10; ++i)
            legends.push_back(buffer.getString());
        seriesCount = buffer.getInt16();
        drawnSeriesCount = buffer.getInt16();
        observations = buffer.getInt16();
        cumulated = buffer.getInt16() != 0;
        logarithm = buffer.getInt16() != 0;
        standardised = buffer.getInt16() != 0;
        (void)buffer.getInt16();
        graph->arrangementValues[0] = buffer.getFloat32();
        graph->arrangementValues[1] = buffer.getFloat32();
        if (errorPending())
            return nullptr;
        // The count must be above 0 as it is a divisor further down, and the sample is required
        // because it places the observations.
        if (seriesCount <= 0 || seriesCount > maxStoredSeries || drawnSeriesCount < 0 ||
            drawnSeriesCount > seriesCount || !dates) {
            reportUnderflow("an old graph record without series to plot");
            return nullptr;
        }
    }
    convertOldOptions(options, seriesCount, *graph);
    // A residual graph keeps its band in the first arrangement value.
    const double band = graph->arrangementValues[0];
    // Residual lines are added only for a band that is a drawable number; otherwise the graph
    // loads without them.
    if (!multiple && options.residualGraph == 1 && band != oldMissingValue && std::isfinite(band) &&
        std::fabs(band) <= 1e37) {
        addResidualLines(*graph, band);
        graph->attributes().specialKind = 1;
    }
    // Only ten legends exist, so later series keep the text of their new entry. This follows
    // convertOldOptions, which makes the entries.
    for (int i = 0; i < seriesCount && i < 10; ++i)
        graph->attributes().seriesEntry(i, true)->legendText = legends[static_cast<std::size_t>(i)];
    if (!multiple) {
        // After convertOldOptions, which sets the ticks of all axes and would overwrite what these
        // calls change.
        readOldAxis(buffer, graph->attributes().axis[0]);
        readOldAxis(buffer, graph->attributes().axis[1]);
    }
    // Read to move past the field where the version has one; the graph is given 72 at the end in
    // either case.
    const int resolution = version > versionWithOldResolution ? buffer.getInt16() : 72;
    if (version > versionWithArrangement) {
        if (multiple) {
            for (float &value : graph->arrangementValues)
                value = buffer.getFloat32();
        } else {
            readOldAxis(buffer, graph->attributes().axis[2]);
            if (version > versionWithStoredObservations)
                observations = buffer.getInt32();
        }
    }
    if (errorPending())
        return nullptr;
    (void)resolution;
    if (!multiple) {
        const std::int64_t trailing = buffer.entry().trailingLength;
        // The older count is worked out from the block: 2 series with 832 bytes give 832 / 8 = 104
        // floats each, less 4 summary floats, so 100 observations.
        if (version <= versionWithStoredObservations)
            observations = static_cast<int>(trailing / (4LL * seriesCount) - 4);
        // The test also covers the derived count, since the division may have dropped a remainder.
        // An exact fit keeps each later index inside the block.
        if (observations < 0 || trailing != 4LL * seriesCount * (4LL + observations)) {
            reportUnderflow("an old graph whose values do not fill its trailing block");
            return nullptr;
        }
        std::vector<float> block(static_cast<std::size_t>(trailing / 4));
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(trailing));
        if (!file.readAt(static_cast<std::int64_t>(buffer.entry().filePosition) +
                             buffer.entry().mainLength(),
                         trailing, bytes.data()))
            return nullptr;
        const bool swapped = file.isBigEndian();
        for (std::size_t k = 0; k < block.size(); ++k) {
            std::uint8_t *at = bytes.data() + 4 * k;
            // The raw bytes carry the file's byte order, so each group of four is reversed for a
            // big-endian file before it is copied into a float.
            if (swapped)
                std::reverse(at, at + 4);
            std::memcpy(&block[k], at, 4);
        }
        if (!undoOldTransformations(block, seriesCount, observations, standardised, logarithm,
                                    cumulated))
            return nullptr;
        // The counts are set before createSeriesEntries, and the series it makes are filled in the
        // loop below.
        graph->seriesCount = seriesCount;
        graph->drawnSeriesCount = drawnSeriesCount;
        graph->observationCount = observations;
        graph->createSeriesEntries();
        const sample &dates = *graph->graphSample();
        for (int i = 0; i < seriesCount; ++i) {
            // The run of observations goes to the sample's included observations in turn.
            std::vector<double> values(static_cast<std::size_t>(std::max(dates.nobs(), 0)),
                                       naValue);
            // Counts the stored values used so far, not observations. With a sample of 0 to 4 that
            // leaves out 2, stored values 0 to 3 go to observations 0, 1, 3 and 4.
            int k = 0;
            for (int obs = std::max(dates.first(), 0); obs <= dates.last() && k < observations;
                 ++obs) {
                if (!dates.isIncluded(obs) || obs >= static_cast<int>(values.size()))
                    continue;
                const float v =
                    block[static_cast<std::size_t>(4 * seriesCount + i * observations + k++)];
                // A missing value has already used up its place in the block; its observation just
                // keeps the NA it was filled with.
                if (v != oldMissingValue && std::isfinite(v))
                    values[static_cast<std::size_t>(obs)] = v;
            }
            graph->series(i)->setFromValues(*graph, values);
        }
    }
    // Children come last because an old legend writes its place and font into the graph's
    // attributes, which convertOldOptions would otherwise overwrite.
    if (!readChildren(part, *graph, file))
        return nullptr;
    graph->attributes().setSyncState(2);
    graph->setStoredResolution(72);
    // Cleared so that a freshly read graph does not count as laid out.
    graph->laidOut = 0;
    return graph;
}

// ---- The object factory's entries -------------------------------------------------------

bool writeGraphObject(object &obj, workIOFile &file, ObjEntry &entry)
{
    // The factory hands over a plain object; one that is no graph gets an error instead of a
    // record.
    auto *graph = dynamic_cast<Graph *>(&obj);
    if (!graph) {
        setErrorCode(errNoRecordWriter);
        return false;
    }
    return writeGraphRecord(*graph, file, entry);
}

object *readGraphObject(diskBuffer &buffer)
{
    // Guards the outermost record. Nested graphs are guarded in readChild, so a graph reader can
    // rely on its own record being entered.
    RecordGuard guard(buffer.entry());
    if (!guard.entered())
        return nullptr;
    std::unique_ptr<Graph> graph = buffer.entry().recordType == recordGraphFlagged
                                       ? readOldGraphRecord(buffer, nullptr)
                                       : readGraphRecord(buffer, nullptr);
    // The caller takes over the raw pointer. With an error pending the graph is destroyed here and
    // null is returned.
    return errorPending() ? nullptr : graph.release();
}

bool writeAttributeBlock(GraphAttributeRecord &record, workIOFile &file, ObjEntry &entry)
{
    // A record of another class is passed over as a success, with the entry left as the caller
    // gave it.
    auto *attributes = dynamic_cast<GrAttributes *>(&record);
    if (!attributes)
        return true;
    // With cutChain false the whole chain of attribute records is written.
    return writeAttributeRecord(*attributes, file, entry, false);
}

std::unique_ptr<GraphAttributeRecord> readAttributeBlock(diskBuffer &buffer)
{
    RecordGuard guard(buffer.entry());
    if (!guard.entered())
        return nullptr;
    return readAttributeRecord(buffer);
}

} // namespace

// Writes one attribute record and, unless cutChain is set, those chained after it. The recursion
// runs to the end of the chain first, because each record ends with the entry of its successor. A
// cut or finished chain leaves a cleared entry there.
bool writeAttributeRecord(const GrAttributes &record, workIOFile &file, ObjEntry &entry,
                          bool cutChain)
{
    if (errorPending())
        return false;
    ObjEntry chained;
    if (!cutChain && record.next() && !writeAttributeRecord(*record.next(), file, chained, false))
        return false;
    const int e = record.seriesEntryCount();
    diskBuffer buffer(file, recordGrAttributes, attributeFixedBytes + 32LL * e);
    const GrAttributes &a = record;
    putFixed(buffer, a.customHeight, 6);
    putFixed(buffer, a.customWidth, 6);
    // These 21 bytes follow the order of readAttributeFields for the current version. A switch
    // added or moved here needs the same change there, with a version test for older files.
    const std::uint8_t switches[] = {a.frameSize,
                                     a.boxed,
                                     a.indent,
                                     a.legendShown,
                                     a.useColour,
                                     a.stacked,
                                     a.barLabelAbove,
                                     a.barLabelInside,
                                     a.spaceBars,
                                     a.pieLabels,
                                     a.solidAlways,
                                     a.patternAlways,
                                     a.yellowBackground,
                                     a.frameWidthIndex,
                                     a.dualScaleCrossing,
                                     a.labelBothAxes,
                                     static_cast<std::uint8_t>(a.dateFormat),
                                     static_cast<std::uint8_t>(a.dateSeparator),
                                     static_cast<std::uint8_t>(a.dateTickMode),
                                     a.noMinorTicks,
                                     a.noIntervalLabels};
    buffer.putBytes(switches, sizeof switches);
    putFixed(buffer, a.dateTickStart, 16);
    putFixed(buffer, a.dateTickStep, 16);
    buffer.putByte(static_cast<std::uint8_t>(a.legendSettings.legendPosition));
    buffer.putByte(a.legendSettings.legendInBox);
    putFixed(buffer, a.legendSettings.legendColumns, 2);
    putFixed(buffer, a.legendSettings.legendXText, 8);
    putFixed(buffer, a.legendSettings.legendYText, 8);
    writeFontRecord(buffer, &a.textFont);
    buffer.putInt16(static_cast<std::int16_t>(a.specialKind));
    buffer.putInt16(static_cast<std::int16_t>(a.xyConnection));
    buffer.putInt32(a.graphType);
    buffer.putByte(static_cast<std::uint8_t>(a.isMultiple));
    for (const AxisSettings &axis : a.axis)
        writeAxisBlock(buffer, axis);
    // The entry count precedes the sync state and the entries, so the reader can check the
    // remaining size before it makes any entry.
    buffer.putInt16(static_cast<std::int16_t>(e));
    buffer.putByte(static_cast<std::uint8_t>(record.syncState()));
    for (int i = 0; i < e; ++i)
        writeSeriesEntry(buffer, *record.seriesEntry(i));
    buffer.putObjEntry(chained);
    return !errorPending() && buffer.writeRecord(entry, nullptr, 0);
}

// Expects the caller to have entered the record in a guard already; only the chained records are
// guarded here. Returns null with the error set when any part fails.
std::unique_ptr<GrAttributes> readAttributeRecord(diskBuffer &buffer)
{
    if (errorPending())
        return nullptr;
    workIOFile &file = *buffer.file();
    const int version = file.version();
    auto record = std::make_unique<GrAttributes>();
    // Entries that a new record may start with are removed, so the stored count alone decides how
    // many there are.
    record->clearSeriesEntries();
    readAttributeFields(buffer, *record, version);
    for (AxisSettings &axis : record->axis)
        if (!readAxisBlock(buffer, axis))
            return nullptr;
    const int e = buffer.getInt16();
    record->setSyncState(buffer.getByte());
    // The entries and the closing chain entry must both fit: 4 entries need 4 * 32 + 18 = 146
    // bytes.
    if (e < 0 ||
        !holds(buffer, 32LL * e + 18, "an attribute record with more entries than it holds"))
        return nullptr;
    for (int i = 0; i < e && !errorPending(); ++i)
        readSeriesEntry(buffer, *record->seriesEntry(i, true), version);
    const ObjEntry chained = buffer.getObjEntry();
    if (errorPending())
        return nullptr;
    if (chained.recordType == recordGrAttributes && chained.totalLength > 0) {
        // Stays in force during the recursive call, so a chain that loops back or grows past the
        // depth limit ends in an error and not in endless recursion.
        RecordGuard guard(chained);
        diskBuffer next;
        if (!guard.entered() || !next.load(chained, file))
            return nullptr;
        std::unique_ptr<GrAttributes> nextRecord = readAttributeRecord(next);
        if (!nextRecord)
            return nullptr;
        // Ownership of the next record passes to this one, which holds it as a plain pointer.
        record->setNext(nextRecord.release());
    }
    return record;
}

// Writes everything the graph refers to before the graph's own record: children, attributes,
// sample, series. The entries gathered on the way go into the buffer, and the record itself is
// written last, so a failure on the way leaves no graph record behind.
bool writeGraphRecord(Graph &graph, workIOFile &file, ObjEntry &entry)
{
    if (errorPending())
        return false;
    const int seriesCount = std::max(graph.seriesCount, 0);
    // The record type depends on the number of series: 10 still use the usual type, 11 the other
    // one. Both have the same layout and the same reader.
    const int type = seriesCount > 10 ? recordGraphOther : recordGraph;
    diskBuffer buffer(file, type, graphFixedBytes + 18LL * (graph.childCount() + seriesCount));
    if (!writeObjectPart(graph, buffer, file))
        return false;
    ObjEntry attributes;
    // The chain is cut because it belongs to the sub-graphs, which are written as children with
    // attribute records of their own.
    if (!writeAttributeRecord(graph.attributes(), file, attributes, true))
        return false;
    buffer.putObjEntry(attributes);
    (void)buffer.putObject(const_cast<sample *>(graph.graphSample()), false);
    buffer.putInt16(static_cast<std::int16_t>(graph.resolution()));
    buffer.putInt16(static_cast<std::int16_t>(seriesCount));
    buffer.putInt16(static_cast<std::int16_t>(graph.drawnSeriesCount));
    buffer.putInt32(graph.observationCount);
    for (float value : graph.arrangementValues)
        buffer.putFloat32(value);
    for (int i = 0; i < seriesCount && !errorPending(); ++i) {
        // A missing series keeps a cleared entry, which readGraphRecord passes over, so the
        // remaining series stay at their index.
        ObjEntry series;
        if (const GrSeries *plotted = graph.series(i))
            if (!writeSeriesRecord(*plotted, graph, file, series))
                return false;
        buffer.putObjEntry(series);
    }
    return !errorPending() && buffer.writeRecord(entry, nullptr, 0);
}

// Takes all fields out of the graph's buffer first, then loads the attributes, makes the graph,
// and fills in series and children. Returns null with the error set on failure. The caller must
// have guarded the record.
std::unique_ptr<Graph> readGraphRecord(diskBuffer &buffer, GraphObject *parent)
{
    if (errorPending())
        return nullptr;
    workIOFile &file = *buffer.file();
    const ObjectPart part = readObjectPart(buffer);
    const ObjEntry attributeEntry = buffer.getObjEntry();
    // The plain pointer is kept beside the owning one to tell a graph without a sample, which is
    // allowed, from an entry that led to an object of another kind, which is an error.
    object *read = buffer.getObject();
    std::unique_ptr<object> over(read);
    const int resolution = buffer.getInt16();
    const int seriesCount = buffer.getInt16();
    const int drawnSeriesCount = buffer.getInt16();
    const int observationCount = buffer.getInt32();
    float arrangement[6] = {};
    for (float &value : arrangement)
        value = buffer.getFloat32();
    if (seriesCount < 0 || seriesCount > maxStoredSeries || drawnSeriesCount < 0 ||
        drawnSeriesCount > seriesCount || observationCount < 0) {
        reportUnderflow("a graph record whose series counts are out of range");
        return nullptr;
    }
    if (!holds(buffer, 18LL * seriesCount, "a graph record with more series than it holds"))
        return nullptr;
    std::vector<ObjEntry> seriesEntries;
    for (int i = 0; i < seriesCount; ++i)
        seriesEntries.push_back(buffer.getObjEntry());
    if (errorPending())
        return nullptr;
    auto *dates = dynamic_cast<sample *>(read);
    if (read && !dates) {
        reportUnderflow("a graph whose sample entry refers to another kind of record");
        return nullptr;
    }

    // The attribute record first: the children's kinds read it.
    if (attributeEntry.recordType != recordGrAttributes || attributeEntry.totalLength == 0) {
        reportUnderflow("a graph record without its attribute record");
        return nullptr;
    }
    std::unique_ptr<GrAttributes> attributes;
    {
        // The block ends the guard and the buffer once the attributes are read, so they do not
        // count towards the depth while the children load.
        RecordGuard guard(attributeEntry);
        diskBuffer attributeBuffer;
        if (!guard.entered() || !attributeBuffer.load(attributeEntry, file))
            return nullptr;
        attributes = readAttributeRecord(attributeBuffer);
        if (!attributes)
            return nullptr;
        // The chain of a graph's own record belongs to its sub-graphs.
        delete attributes->cutChain();
    }
    // The graph type is taken from the attributes before they are moved into the graph; the two
    // statements cannot change places.
    auto graph = std::make_unique<Graph>(attributes->graphType, parent, nullptr);
    graph->takeAttributes(std::move(attributes));
    // A stored resolution of 0 or below is replaced by 72.
    graph->setStoredResolution(resolution > 0 ? resolution : 72);
    if (dates) {
        (void)over.release();
        graph->setGraphSample(std::unique_ptr<sample>(dates));
    }
    graph->seriesCount = seriesCount;
    graph->drawnSeriesCount = drawnSeriesCount;
    graph->observationCount = observationCount;
    std::copy(std::begin(arrangement), std::end(arrangement), std::begin(graph->arrangementValues));
    if (seriesCount > 0) {
        graph->createSeriesEntries();
        for (int i = 0; i < seriesCount; ++i) {
            const ObjEntry &entry = seriesEntries[static_cast<std::size_t>(i)];
            // The series was not stored, so it stays as createSeriesEntries made it.
            if (entry.recordType == recordNone || entry.totalLength == 0)
                continue;
            GrSeries &plotted = *graph->series(i);
            if (!readSeriesRecord(file, entry, plotted))
                return nullptr;
            // The axis byte comes from the file, so it is capped at 2, the last of the three axes.
            // The pointer leads into the graph's own attributes, so it can be set only after
            // takeAttributes.
            const int axis = std::min<int>(plotted.attributes->axisInUse, 2);
            plotted.axis = &graph->attributes().axis[axis];
        }
    }
    applyObjectPart(part, *graph);
    // Runs when the attributes are in place, since children read from them and an old legend
    // writes to them.
    if (!readChildren(part, *graph, file))
        return nullptr;
    graph->attributes().setSyncState(2);
    graph->laidOut = 0;
    return graph;
}

// Gives null both for an entry that is no graph object and for a failed read; only errorPending()
// tells them apart.
std::unique_ptr<GraphObject> readGraphObjectRecord(workIOFile &file, const ObjEntry &entry,
                                                   GraphObject &parent)
{
    return readChild(file, entry, parent);
}

// Must run before graphs or their attribute records are saved or loaded through the factory. The
// three graph types share one reader, which picks the old or new layout by the record's type.
void installGraphRecords()
{
    registerRecordWriter(typeGraph, writeGraphObject);
    registerRecordReader(recordGraph, readGraphObject);
    registerRecordReader(recordGraphOther, readGraphObject);
    registerRecordReader(recordGraphFlagged, readGraphObject);
    registerGraphAttributeCodec(GraphAttributeCodec{writeAttributeBlock, readAttributeBlock});
}

} // namespace zolvin
