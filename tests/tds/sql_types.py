"""SQL Server column types as TDS 7.4 describes and carries them.

A column's SQL Server type is written as SQL Server writes it ("nvarchar(20)", "decimal(18,4)",
"int identity"). Each type gives the TYPE_INFO of its COLMETADATA entry and turns a value that
psycopg2 read from the stand-in into the bytes of a ROW token. A value the type cannot hold
fails with ServerError, as SQL Server's own conversion would.
"""

import datetime
import decimal
import re
import struct
import unicodedata
import uuid

from server_error import ServerError

# Modern_Spanish_CI_AS: LCID 0x0C0A with case, kana and width ignored, no SQL sort order. Its
# 8-bit code page is CP1252.
COLLATION = bytes([0x0A, 0x0C, 0xD0, 0x00, 0x00])

# TDS data types (MS-TDS 2.2.5.4).
INTN, BITN, FLTN, DECIMALN, NUMERICN, DATETIMN = 0x26, 0x68, 0x6D, 0x6A, 0x6C, 0x6F
DATEN, TIMEN, DATETIME2N, GUID = 0x28, 0x29, 0x2A, 0x24
BIGVARCHAR, BIGCHAR, NVARCHAR, NCHAR = 0xA7, 0xAF, 0xE7, 0xEF

MAX = 0xFFFF  # the declared length of varchar(max) and nvarchar(max)
PLP_NULL = 0xFFFFFFFFFFFFFFFF

# CP1252 leaves five bytes undefined; Windows gives each the C1 control of its number, and
# SQL Server stores them as they came.
_CP1252_UNDEFINED = {chr(b): bytes([b]) for b in (0x81, 0x8D, 0x8F, 0x90, 0x9D)}
# Letters that Windows' best-fit conversion to CP1252 turns into plain ones but that have no
# Unicode decomposition to a letter the code page has.
_BEST_FIT = {"Ł": "L", "ł": "l", "Đ": "D", "đ": "d", "Ħ": "H", "ħ": "h", "ı": "i", "Ŧ": "T",
             "ŧ": "t", "Ŀ": "L", "ŀ": "l"}


def cp1252(text):
    """Text as a CP1252 column holds it: what the code page lacks in its nearest letter, or '?'."""
    try:
        return text.encode("cp1252")
    except UnicodeEncodeError:
        pass
    out = bytearray()
    for ch in text:
        if ch in _CP1252_UNDEFINED:
            out += _CP1252_UNDEFINED[ch]
            continue
        try:
            out += ch.encode("cp1252")
            continue
        except UnicodeEncodeError:
            pass
        base = _BEST_FIT.get(ch) or "".join(
            c for c in unicodedata.normalize("NFKD", ch) if not unicodedata.combining(c))
        try:
            out += base.encode("cp1252") if base else b"?"
        except UnicodeEncodeError:
            out += b"?"
    return bytes(out)


def _overflow(type_name):
    return ServerError(8115, f"Arithmetic overflow error converting expression to data type "
                             f"{type_name}.")


def _truncated(column, type_text):
    return ServerError(2628, f"String or binary data would be truncated in column '{column}' "
                             f"of type {type_text}.")


_SPEC = re.compile(r"^\s*(\w+)\s*(?:\(\s*(max|\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*(identity)?\s*$",
                   re.IGNORECASE)

_INTEGERS = {"tinyint": (1, 0, 255), "smallint": (2, -2**15, 2**15 - 1),
             "int": (4, -2**31, 2**31 - 1), "bigint": (8, -2**63, 2**63 - 1)}
_TEXTS = {"char": (BIGCHAR, False), "varchar": (BIGVARCHAR, False), "nchar": (NCHAR, True),
          "nvarchar": (NVARCHAR, True)}
_TIME_OF_DAY = 86400


class SqlType:
    """One SQL Server column type: its TYPE_INFO and the encoding of its values."""

    def __init__(self, text):
        match = _SPEC.match(text)
        if not match:
            raise ValueError(f"not a SQL Server type: {text!r}")
        self.text = text.strip()
        self.name = match.group(1).lower()
        size, scale = match.group(2), match.group(3)
        self.identity = match.group(4) is not None
        self.max = size is not None and size.lower() == "max"
        self.size = None if size is None or self.max else int(size)
        self.scale = None if scale is None else int(scale)
        if self.name in _TEXTS:
            self.size = self.size or 1
            if self.max and self.name in ("char", "nchar"):
                raise ValueError(f"{self.name} has no max: {text!r}")
        elif self.name in ("decimal", "numeric"):
            self.size = self.size or 18
            self.scale = self.scale or 0
        elif self.name in ("datetime2", "time"):
            self.size = 7 if self.size is None else self.size
        elif self.name not in _INTEGERS and self.name not in (
                "float", "real", "bit", "datetime", "smalldatetime", "date", "uniqueidentifier"):
            raise ValueError(f"SQL Server type not carried here: {text!r}")
        if self.identity and self.name not in _INTEGERS:
            raise ValueError(f"only integers are identity columns: {text!r}")

    # COLMETADATA ----------------------------------------------------------------------------

    def type_info(self):
        n = self.name
        if n in _INTEGERS:
            return bytes([INTN, _INTEGERS[n][0]])
        if n == "bit":
            return bytes([BITN, 1])
        if n == "float":
            return bytes([FLTN, 8])
        if n == "real":
            return bytes([FLTN, 4])
        if n in ("decimal", "numeric"):
            return bytes([DECIMALN if n == "decimal" else NUMERICN, self._decimal_bytes(),
                          self.size, self.scale])
        if n == "datetime":
            return bytes([DATETIMN, 8])
        if n == "smalldatetime":
            return bytes([DATETIMN, 4])
        if n == "date":
            return bytes([DATEN])
        if n == "datetime2":
            return bytes([DATETIME2N, self.size])
        if n == "time":
            return bytes([TIMEN, self.size])
        if n == "uniqueidentifier":
            return bytes([GUID, 16])
        tds_type, wide = _TEXTS[n]
        length = MAX if self.max else self.size * (2 if wide else 1)
        return bytes([tds_type]) + struct.pack("<H", length) + COLLATION

    # ROW ------------------------------------------------------------------------------------

    def encode(self, value, column):
        """The bytes of one value in a ROW token; None is NULL."""
        try:
            return self._encode(value, column)
        except (ValueError, TypeError, AttributeError):
            raise ServerError(245, f"Conversion failed when converting the value of column "
                                   f"'{column}' to data type {self.name}.") from None

    def _encode(self, value, column):
        n = self.name
        if n in _TEXTS:
            return self._text(value, column)
        if value is None:
            return b"\x00"
        if n in _INTEGERS:
            width, low, high = _INTEGERS[n]
            whole = int(value)
            if whole != value or not low <= whole <= high:
                raise _overflow(n)
            return bytes([width]) + whole.to_bytes(width, "little", signed=n != "tinyint")
        if n == "bit":
            return b"\x01" + bytes([1 if value else 0])
        if n == "float":
            return b"\x08" + struct.pack("<d", float(value))
        if n == "real":
            try:
                return b"\x04" + struct.pack("<f", float(value))
            except OverflowError:
                raise _overflow("real") from None
        if n in ("decimal", "numeric"):
            return self._decimal(value)
        if n in ("datetime", "smalldatetime"):
            return self._datetime(value)
        if n == "date":
            day = value.date() if isinstance(value, datetime.datetime) else value
            return b"\x03" + (day.toordinal() - 1).to_bytes(3, "little")
        if n == "datetime2":
            day, units = self._units(value)
            time_bytes = self._time_bytes()
            return (bytes([time_bytes + 3]) + units.to_bytes(time_bytes, "little") +
                    (day.toordinal() - 1).to_bytes(3, "little"))
        if n == "time":
            if isinstance(value, datetime.time):
                value = datetime.datetime.combine(datetime.date(1900, 1, 1), value)
            _, units = self._units(value)
            time_bytes = self._time_bytes()
            return bytes([time_bytes]) + units.to_bytes(time_bytes, "little")
        return b"\x10" + uuid.UUID(str(value).strip()).bytes_le

    def _text(self, value, column):
        wide = _TEXTS[self.name][1]
        if value is None:
            return struct.pack("<Q", PLP_NULL) if self.max else b"\xff\xff"
        text = value if isinstance(value, str) else str(value)
        data = text.encode("utf-16-le") if wide else cp1252(text)
        unit = 2 if wide else 1
        if not self.max:
            if len(data) > self.size * unit:
                raise _truncated(column, self.text)
            if self.name in ("char", "nchar"):
                blank = " ".encode("utf-16-le" if wide else "ascii")
                data += blank * (self.size - len(data) // unit)
            return struct.pack("<H", len(data)) + data
        # A PLP value: its total length, its chunks, and an empty chunk to end it.
        chunks = b"".join(struct.pack("<I", len(data[i:i + 8000])) + data[i:i + 8000]
                          for i in range(0, len(data), 8000))
        return struct.pack("<Q", len(data)) + chunks + struct.pack("<I", 0)

    def _decimal_bytes(self):
        return 5 if self.size <= 9 else 9 if self.size <= 19 else 13 if self.size <= 28 else 17

    def _decimal(self, value):
        exact = decimal.Decimal(str(value)) if isinstance(value, float) else decimal.Decimal(value)
        if not exact.is_finite():
            raise _overflow(self.name)
        # 38 digits and more, beyond the default context's 28.
        context = decimal.Context(prec=80, rounding=decimal.ROUND_HALF_UP)
        scaled = int(exact.scaleb(self.scale, context).quantize(1, context=context))
        if abs(scaled) >= 10 ** self.size:
            raise _overflow(self.name)
        width = self._decimal_bytes()
        return (bytes([width, 1 if scaled >= 0 else 0]) +
                abs(scaled).to_bytes(width - 1, "little"))

    def _datetime(self, value):
        if not isinstance(value, datetime.datetime):
            value = datetime.datetime.combine(value, datetime.time())
        midnight = datetime.datetime.combine(value.date(), datetime.time())
        micro = (value - midnight) // datetime.timedelta(microseconds=1)
        days = (value.date() - datetime.date(1900, 1, 1)).days
        if self.name == "datetime":
            # 1/300 s, the nearest; 23:59:59.9984 and later are the next midnight.
            ticks = (micro * 3 + 5000) // 10000
            if ticks == _TIME_OF_DAY * 300:
                days, ticks = days + 1, 0
            if value.year < 1753:
                raise ServerError(242, "The conversion of a datetime2 data type to a datetime "
                                       "data type resulted in an out-of-range value.")
            return b"\x08" + struct.pack("<iI", days, ticks)
        # smalldatetime: whole minutes, 29.999 s and more rounding up.
        minutes = (micro + 30_001_000) // 60_000_000
        if minutes == 24 * 60:
            days, minutes = days + 1, 0
        if not 0 <= days <= 65535:
            raise ServerError(242, "The conversion of a datetime2 data type to a smalldatetime "
                                   "data type resulted in an out-of-range value.")
        return b"\x04" + struct.pack("<HH", days, minutes)

    def _units(self, value):
        """The day and the time of day in units of 10^-scale s, rounded to the nearest."""
        if not isinstance(value, datetime.datetime):
            value = datetime.datetime.combine(value, datetime.time())
        midnight = datetime.datetime.combine(value.date(), datetime.time())
        micro = (value - midnight) // datetime.timedelta(microseconds=1)
        if self.size >= 6:
            units = micro * 10 ** (self.size - 6)
        else:
            step = 10 ** (6 - self.size)
            units = (micro + step // 2) // step
        day = value.date()
        if units == _TIME_OF_DAY * 10 ** self.size:
            day, units = day + datetime.timedelta(days=1), 0
        return day, units

    def _time_bytes(self):
        return 3 if self.size <= 2 else 4 if self.size <= 4 else 5


# What PostgreSQL types give when neither the column's comment nor the ERP map names a SQL
# Server type: the nearest one, with text as Unicode so that nothing is lost.
_PG_TYPES = {16: "bit", 20: "bigint", 21: "smallint", 23: "int", 700: "real", 701: "float",
             1082: "date", 1083: "time(6)", 1114: "datetime2(7)", 2950: "uniqueidentifier",
             26: "int"}


def from_postgres(type_oid, typmod):
    """The SQL Server type standing for a PostgreSQL type (pg_type oid, atttypmod)."""
    if type_oid in _PG_TYPES:
        return SqlType(_PG_TYPES[type_oid])
    if type_oid == 1700:
        if typmod is not None and typmod >= 4:
            precision, scale = ((typmod - 4) >> 16) & 0xFFFF, (typmod - 4) & 0xFFFF
            if 1 <= precision <= 38:
                return SqlType(f"decimal({precision},{scale})")
        return SqlType("decimal(38,10)")
    if type_oid == 1042 and typmod is not None and 4 < typmod <= 4004:
        return SqlType(f"nchar({typmod - 4})")
    if type_oid == 1043 and typmod is not None and 4 < typmod <= 4004:
        return SqlType(f"nvarchar({typmod - 4})")
    return SqlType("nvarchar(max)")
