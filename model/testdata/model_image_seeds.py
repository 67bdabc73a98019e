#!/usr/bin/env python3
"""Writes hand-made one-object images of models (record 35), field by field from the record's
offset table, as seeds of the image reader's fuzz target
(workfile/store/fuzz_corpus/image_reader_fuzz/) and as fixtures of model/model_record_test.cpp.

  model_current_handmade   version 8.438: a model of three scenarios (Actuals, Baseline as the
                           alternate, High "_HI" active and protected by the user) with every
                           solve option away from its default, a message log record and the text
                           "Y = 2*X"; main part 76 x 3 + 200 = 428 bytes
  model_no_alternate       the same with no scenario of role 2
  model_v800433            version 8.433: the leading word and the text length only (":EQ1")
  model_v800433_statements the same with @TRACE and @EXCLUDE statements in the text
  model_v800434            version 8.434: no detailedMessages, no initExcludedFromActuals
  model_v800435            version 8.435: the interval level 0.95 stored for the tail probability
  model_v800436            version 8.436: tail probability 0.1 stored as such, no
                           initExcludedFromActuals
  model_grid12             a tracking-grid count of 12 (three values past the ninth)
  model_bad_alias          High's alias "_ABCD"
  model_shared_alias       High's alias "_0", Baseline's
  model_bad_text_length    a text length of 9 for the 7 bytes of text
  model_scenarios_past_end a scenario count of 4 in a record that holds 3

and, given a second argument, the golden image of tests/model/object_record.sh (the bytes after
the image header, as hex).

Run: python3 model_image_seeds.py OUTPUT_FOLDER [GOLDEN_HEX] (standard library only), from the
repository root: python3 model/testdata/model_image_seeds.py
workfile/store/fuzz_corpus/image_reader_fuzz tests/model/object_record.golden
"""
import os
import struct
import sys

TEXT = "Y = 2*X"
LOG = "Last solve"


class Image:
    """A one-object image: the 144-byte header, then records in the order they are added."""

    def __init__(self):
        self.bytes = bytearray(144)

    def record(self, main, trailing=b""):
        at = len(self.bytes)
        self.bytes += main + trailing
        return at, len(main) + len(trailing), len(trailing)

    def string(self, text):
        """A string record (type 3): the text and its NUL; its 18-byte entry."""
        if not text:
            return entry(3, 0, 0, 0)
        data = text.encode() + b"\0"
        at, total, trailing = self.record(b"", data)
        return entry(3, total, trailing, at)

    def header(self, minor, main_entry):
        self.bytes[0:12] = b"Zolvin File\0"
        struct.pack_into("<B", self.bytes, 33, 1)            # one-object image
        struct.pack_into("<HH", self.bytes, 34, 8, minor)    # version 8.minor
        struct.pack_into("<I", self.bytes, 42, 0xFFFFFFFF)   # no label
        struct.pack_into("<H", self.bytes, 46, 8)            # object type MODEL
        self.bytes[48:66] = main_entry
        struct.pack_into("<I", self.bytes, 114, 1)           # root index
        struct.pack_into("<HHHIII", self.bytes, 122, 50, 1, 0, 0, 1, 1)  # no date


def entry(record_type, total, trailing, position):
    # ObjEntry: type u16, total i32, trailing i32, position u32, attached u32.
    return struct.pack("<HiiII", record_type, total, trailing, position, 0)


# The solve options of the hand-made model, every one away from its default:
# stochastic, stopOnMissing, dynamic, extendedSearch, interactions, ignoreArma, solverCode; the
# grid; trackAll, maxIterations, convergence; the four texts; tailProbability, failureFraction,
# covarianceMultiplier; boundsFromAllDraws, diagonal, scale, coefficients; repetitions;
# roundResults, roundDigits, zeroSmall; zeroThreshold; detailedMessages, initExcluded.
OPTIONS = dict(words=(1, 0, 0, 1, 1, 1, 1), grid=[1, 1, 1, 1, 0, 1, 1, 1, 0], track_all=0,
               iterations=500, convergence=1e-10, texts=("1990 2000", "Y", "Y  Z", ""),
               reals=(0.1, 0.05, 2.5), draws=(1, 1, 0, 1), repetitions=2000, rounding=(0, 5, 0),
               zero=1e-9, tail_words=(1, 0))
SCENARIOS = [("Actuals", "", "", "", 2), ("Baseline", "_0", "", "", 2),
             ("High", "_HI", "X", 'Z("1990 1995")', 1)]


def model_image(minor=438, roles=(0, 2, 1), high_alias="_HI", tail=0.1, grid_count=9,
                text_length=None, scenario_count=None, text=TEXT, log=LOG, options=None,
                scenarios=None):
    o = dict(OPTIONS, **(options or {}))
    img = Image()
    # The message log: a text record (33), main part i16 0, i32 length, two pane words (a
    # model's log never wraps its lines: noWordWrap 1, fixedPitchFont 0).
    log = log.encode()
    at, total, trailing = img.record(struct.pack("<hihh", 0, len(log), 1, 0), log + b"\0")
    log_entry = entry(33, total, trailing, at)
    sample, traced, tracked, innovation = (img.string(t) for t in o["texts"])
    if scenarios is None:
        scenarios = SCENARIOS[:2] + [SCENARIOS[2][:1] + (high_alias,) + SCENARIOS[2][2:]]
    scenario_entries = [[img.string(t) for t in s[:4]] for s in scenarios]
    n = len(scenarios)
    with_detail = minor > 434
    with_init = minor > 436
    grid_extra = 2 * (grid_count - 9)
    size = 196 + 76 * n + grid_extra + (2 if with_detail else 0) + (2 if with_init else 0)
    main = bytearray(size)
    g = grid_extra  # fields after the grid move by the extra grid values

    def put(offset, fmt, *values):
        struct.pack_into("<" + fmt, main, offset, *values)

    put(0, "h", 0)
    put(2, "i", len(text) if text_length is None else text_length)
    main[6:24] = log_entry
    # stochastic, stopOnMissing, dynamic, extendedSearch, interactions, ignoreArma, solverCode
    put(24, "7h", *o["words"])
    put(38, "h", grid_count)
    grid = o["grid"] + [1] * (grid_count - 9)
    put(40, "%dh" % grid_count, *grid)
    put(58 + g, "h", o["track_all"])       # trackAll
    put(60 + g, "i", o["iterations"])      # maxIterations
    put(64 + g, "d", o["convergence"])     # convergence
    main[72 + g:90 + g] = sample
    main[90 + g:108 + g] = traced
    main[108 + g:126 + g] = tracked
    main[126 + g:144 + g] = innovation
    # tailProbability, failureFraction, covarianceMultiplier
    put(144 + g, "ddd", tail, *o["reals"][1:])
    put(168 + g, "4h", *o["draws"])        # boundsFromAllDraws, diagonal, scale, coefficients
    put(176 + g, "i", o["repetitions"])    # repetitions
    put(180 + g, "3h", *o["rounding"])     # roundResults, roundDigits, zeroSmall
    put(186 + g, "d", o["zero"])           # zeroThreshold
    put(194 + g, "h", n if scenario_count is None else scenario_count)
    for i, (entries, s, role) in enumerate(zip(scenario_entries, scenarios, roles)):
        at = 196 + g + 76 * i
        for k, e in enumerate(entries):
            main[at + 18 * k:at + 18 * (k + 1)] = e
        put(at + 72, "hh", s[4], role)
    tail_at = 196 + g + 76 * n
    if with_detail:
        put(tail_at, "h", o["tail_words"][0])      # detailedMessages
    if with_init:
        put(tail_at + 2, "h", o["tail_words"][1])  # initExcludedFromActuals
    at, total, trailing = img.record(bytes(main), text.encode() + b"\0")
    img.header(minor, entry(35, total, trailing, at))
    return bytes(img.bytes)


def end_to_end_image():
    """The model tests/model/object_record.sh makes: MODEL M1, SOLVEOPT(D=S, O=N, C=1E-10, M=500,
    R=2000, B=0.9), SCENARIO(N, A=HI) high, OVERRIDE X Y, EXCLUDE(M) Z(1 2); no text, an empty
    message log; the other options at their defaults."""
    defaults = dict(words=(0, 1, 0, 0, 1, 0, 1), grid=[1, 0, 0, 0, 0, 0, 0, 0, 0], track_all=1,
                    iterations=500, convergence=1e-10, texts=("", "", "", ""),
                    reals=(None, 0.02, 1.0), draws=(0, 0, 1, 0), repetitions=2000,
                    rounding=(1, 7, 1), zero=1e-7, tail_words=(0, 1))
    scenarios = [("Actuals", "", "", "", 2), ("Baseline", "_0", "", "", 2),
                 ("Scenario 1", "_1", "", "", 0), ("high", "_HI", "X Y", "Z(1 2)", 0)]
    return model_image(roles=(0, 2, 0, 1), tail=1 - 0.9, text="", log="", options=defaults,
                       scenarios=scenarios)


def write_hex(path, data, source):
    """The image after its 144-byte header as hex, 32 bytes a line, under a source line."""
    body = data[144:]
    with open(path, "w") as out:
        out.write("'! source: " + source + "\n")
        for at in range(0, len(body), 32):
            out.write(body[at:at + 32].hex() + "\n")


def old_image(text=b":EQ1"):
    img = Image()
    at, total, trailing = img.record(struct.pack("<hi", 0, len(text)), text + b"\0")
    img.header(433, entry(35, total, trailing, at))
    return bytes(img.bytes)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    seeds = {
        "model_current_handmade": model_image(),
        "model_no_alternate": model_image(roles=(0, 0, 1)),
        "model_v800433": old_image(),
        "model_v800433_statements": old_image(b":EQ1\r\n@TRACE Y\r\n@EXCLUDE 1990 Z\r\nY = Z\r\n"),
        "model_v800434": model_image(minor=434),
        "model_v800435": model_image(minor=435, tail=0.95),
        "model_v800436": model_image(minor=436),
        "model_grid12": model_image(grid_count=12),
        "model_bad_alias": model_image(high_alias="_ABCD"),
        "model_shared_alias": model_image(high_alias="_0"),
        "model_bad_text_length": model_image(text_length=9),
        "model_scenarios_past_end": model_image(scenario_count=4),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    if len(sys.argv) > 2:
        write_hex(sys.argv[2], end_to_end_image(),
                  "typed from the record's offset table by model/testdata/model_image_seeds.py")


if __name__ == "__main__":
    main()
