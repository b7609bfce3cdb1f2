#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into corpus/<target>/.

The seeds are small library files: valid records, records cut short, CR LF line
ends, unknown references, duplicate ids, huge numbers, NaN and infinity texts,
code page 1251 names, and 126- and 127-byte lines (the longest number line a
norm or receipt entry reads, and the shortest it skips). Run it again after
changing it; the files it writes are committed.
"""
import pathlib
import shutil

HERE = pathlib.Path(__file__).resolve().parent / "corpus"


def cp(text):
    return text.encode("cp1251")


def lines(*items):
    out = b""
    for item in items:
        out += (item if isinstance(item, bytes) else item.encode("ascii")) + b"\n"
    return out


GRADING = ["0.0000", "1.5000", "3.0000", "8.0000", "12.5000", "20.0000",
           "35.0000", "60.0000", "85.0000", "97.0000", "100.0000"]


def material(ident, name=cp("Щебень 5-20"), grading=GRADING, price="650.0000",
             kind="regular", props=("2.6500", "1450.0000", "0.0000")):
    return lines("material", ident, name, *grading, price, kind, *props)


def norm(ident, name=cp("ГОСТ 9128"), bounds=None, requirements=None):
    if bounds is None:
        bounds = ["%d.0000 %d.0000" % (5 * i, 40 + 6 * i) for i in range(11)]
    if requirements is None:
        requirements = [cp("не менее 2,5") if i == 4 else b"" for i in range(13)]
    return lines("norm", ident, name, *bounds, *requirements)


def receipt(ident, norm_id="n1", head=("3.5000", "2000.0000", "0.8000"),
            entries=(("m1", "40.0000 0.0000 100.0000"), ("m2", "50.0000 10.0000 60.0000")),
            tests=("1.0000", "2.0000", "3.0000", "4.0000", "5.0000"), name=cp("Смесь А")):
    body = ["begin_materials"]
    for material_id, numbers in entries:
        body += [material_id, numbers]
    body.append("end_materials")
    return lines("receipt", ident, name, norm_id, *head, *body, *tests)


def crlf(data):
    return data.replace(b"\n", b"\r\n")


def padded(numbers, length):
    """A number line of exactly `length` bytes: the numbers, then blanks."""
    return numbers + " " * (length - len(numbers))


NEW_SIZES = "0.063 0.125 0.25 0.5 1 2 4 8 11.2 16 22.4 31.5 45"
NEW_GRADING = ["%d.0000" % v for v in (1, 3, 6, 10, 16, 24, 35, 52, 64, 78, 90, 97, 100)]


def own_series(head, sizes, rows):
    """A record's lines on a series of its own: the word, the sizes, a line for each."""
    return [head, sizes] + rows


M_VALID = material("m1") + material("m2", cp("Песок речной"), price="300.0000") + \
    material("m3", cp("Мин. порошок МП-1"), GRADING, kind="pouder")
N_VALID = norm("n1") + norm("n2", cp("ТУ 218"))

materials = {
    "valid": M_VALID,
    "unsorted": material("zz") + material("aa") + material("mm"),
    "cut_short": material("m1")[:60],
    "crlf": crlf(M_VALID),
    "duplicate_id": material("m1") + material("m2") + material("m1"),
    "empty_name": material("m1", b""),
    "empty_id_stops": material("m1") + lines("material", "", "x") + material("m2"),
    "garbage_tail": material("m1") + b"\x00\xff garbage\n" + material("m2"),
    "blank_tail": material("m1") + b"\n\n\n",
    "huge": material("m1", grading=["1e300"] * 11, price="1e400",
                     props=("-1e400", "1.7976931348623157e308", "-1e-400")),
    "nan_inf": material("m1", grading=["nan", "inf", "-inf", "infinity", "NaN(0)", "50",
                                       "0x10", "1e", "+7", ".5", "5."],
                        price="nan", props=("inf", "-infinity", "1e999")),
    "decreasing": material("m1", grading=["50.0000", "30.0000"] + ["90.0000"] * 9),
    "out_of_range": material("m1", grading=["-5", "150"] + ["-0.00001"] * 9, price="-650.00005"),
    "long_lines": material("m1", grading=[padded("12.5000", 127), padded("13.5000", 126)] + GRADING[2:]),
    "no_final_feed": material("m1")[:-1],
    "own_series": material("m1", grading=own_series("sieves", NEW_SIZES, NEW_GRADING)) + material("m2"),
    "own_series_falls": material("m1", grading=own_series("sieves", "1 0.5 2", ["1", "2", "3"])) +
                        material("m2"),
    "own_series_seventeen": material("m1", grading=own_series(
        "sieves", " ".join(str(i) for i in range(1, 18)), ["50"] * 17)),
    "own_series_cut": material("m1", grading=own_series("sieves", NEW_SIZES, NEW_GRADING))[:120],
}

norms = {
    "valid": N_VALID,
    "crlf": crlf(N_VALID),
    "cut_short": norm("n1")[:80],
    "duplicate_id": norm("n1") + norm("n1"),
    "line_127_skipped": norm("n1", bounds=[padded("10.0000 20.0000", 127)] +
                             ["%d.0000 %d.0000" % (5 * i, 40 + 6 * i) for i in range(1, 11)]),
    "line_126_read": norm("n1", bounds=[padded("10.0000 20.0000", 126)] +
                          ["%d.0000 %d.0000" % (5 * i, 40 + 6 * i) for i in range(1, 11)]),
    "one_number": norm("n1", bounds=["10.0000"] * 11),
    "crossed": norm("n1", bounds=["70.0000 50.0000", "60 10", "-5 150"] + ["100 0"] * 8),
    "nan_inf": norm("n1", bounds=["nan nan", "inf -inf", "-inf inf", "1e400 1e-400",
                                  "infinity 0", "0 nan", "50,5 60,5", "0x10 0x20",
                                  "", "  7   9  ", "+3 +4"]),
    "huge": norm("n1", bounds=["1e38 3.5e38"] * 11),
    "cp1251_requirements": norm("n1", requirements=[cp("не более %d%%" % i) for i in range(13)]),
    "empty_id_stops": norm("n1") + lines("norm", "") + norm("n2"),
    "own_series": norm("n1", bounds=own_series("sieves", NEW_SIZES,
                                               ["%d.0000 %d.0000" % (4 * i, 40 + 5 * i) for i in range(13)])),
    "own_series_repeated": norm("n1", bounds=own_series("sieves", "1 2 2", ["1 2"] * 3)) + norm("n2"),
}

receipts = {
    "valid": receipt("r1") + receipt("r2", "n2", entries=(("m3", "100.0000 0.0000 100.0000"),)),
    "crlf": crlf(receipt("r1")),
    "cut_short": receipt("r1")[:90],
    "duplicate_id": receipt("r1") + receipt("r1"),
    "unknown_refs": receipt("r1", "nx", entries=(("m1", "10 0 100"), ("mx", "20 0 100"), ("m3", "30 0 100"))),
    "same_material_twice": receipt("r1", entries=(("m2", "10 0 100"), ("m2", "20 5 50"))),
    "line_127_skipped": receipt("r1", entries=(("m1", padded("40.0000 0.0000 100.0000", 127)),)),
    "line_126_read": receipt("r1", entries=(("m1", padded("40.0000 0.0000 100.0000", 126)),)),
    "share_bounds": receipt("r1", entries=(("m1", "150 -5 200"), ("m2", "50 100 0"),
                                           ("m3", "50 60 10"), ("m1", "0 100 100"), ("m2", "1 0.5"))),
    "nan_inf": receipt("r1", head=("nan", "inf", "-inf"),
                       entries=(("m1", "nan inf -inf"), ("m2", "inf nan 1e400")),
                       tests=("nan", "inf", "1e400", "-1e400", "-0.00001")),
    "huge": receipt("r1", head=("1e300", "1e9", "0"), tests=("1e300", "-1e300", "1.7976931348623157e308",
                                                             "123456789012345678901234567890", "0.00005")),
    "no_begin": lines("receipt", "r1", "x", "n1", "3.5", "2000", "0.8", "oops", "1", "2", "3", "4", "5"),
    "no_end": lines("receipt", "r1", "x", "n1", "3.5", "2000", "0.8", "begin_materials", "m1", "10 0 100"),
    "empty_norm": receipt("r1", ""),
    "no_entries": receipt("r1", entries=()),
}

trio_materials = material("a") + material("b", cp("Песок"), price="300")
trio_norms = norm("g")
trio = {
    "valid": trio_materials + b"\0" + trio_norms + b"\0" +
             receipt("r", "g", entries=(("b", "60 0 100"), ("a", "40 0 100"))),
    "dangling": trio_materials + b"\0" + b"\0" + receipt("r", "g", entries=(("c", "1 0 100"), ("a", "2 0 100"))),
    "duplicates": trio_materials + trio_materials + b"\0" + trio_norms + trio_norms + b"\0" +
                  receipt("r", "g", entries=(("a", "5 0 100"),)) * 2,
    "crlf_materials": crlf(trio_materials) + b"\0" + trio_norms + b"\0" + receipt("r", "g", entries=(("a", "5 0 100"),)),
}


def write(target, seeds):
    folder = HERE / target
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


write("material", materials)
write("norm", norms)
write("receipt", receipts)
write("trio", trio)
