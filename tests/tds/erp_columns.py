"""The SQL Server types of the ERP's columns, and how a result column finds its type.

PostgreSQL cannot tell varchar from nvarchar or datetime from datetime2, so the ERP's tables
are described here as the ERP's SQL Server database declares them. A column's comment on the
stand-in, when it has one, is its SQL Server type and wins over this map (tests declare their
own types that way: COMMENT ON COLUMN t.c IS 'nvarchar(max)'). Any other column gets the type
nearest to its PostgreSQL type.
"""

from server_error import ServerError
from sql_types import SqlType, from_postgres

# Table and column names in lower case, as PostgreSQL folds the unquoted names of erp.sql.
ERP_COLUMNS = {
    "compedcli": {
        "codemp": "char(10)", "codser": "char(2)", "codeje": "int", "codped": "float",
        "linped": "float", "numlin": "float", "codart": "nvarchar(20)", "cantidad": "float",
        "servidos": "float", "anulados": "float",
    },
    "cabpedcli": {
        "codemp": "char(10)", "codser": "char(2)", "codeje": "int", "codped": "float",
        "fecped": "datetime", "fecser": "datetime", "nomcli": "varchar(50)",
        "direnvio": "varchar(50)", "cpoenvio": "char(10)", "pobenvio": "char(30)",
        "codprovincia": "char(5)", "obsped": "nvarchar(4000)",
    },
    "articulos": {"codemp": "char(10)", "codart": "nvarchar(20)", "desart": "char(50)"},
    "linpedcli": {
        "codemp": "char(10)", "codser": "char(2)", "codeje": "int", "codped": "float",
        "linped": "float", "obslin": "nvarchar(4000)",
    },
}

_CATALOG = """
SELECT a.attrelid::bigint, a.attnum, lower(c.relname), lower(a.attname), a.atttypid::bigint,
       a.atttypmod, a.attnotnull, a.attidentity <> '', d.description
FROM pg_attribute a
JOIN pg_class c ON c.oid = a.attrelid
LEFT JOIN pg_description d
  ON d.objoid = a.attrelid AND d.classoid = 'pg_class'::regclass AND d.objsubid = a.attnum
WHERE a.attrelid = ANY(%s::oid[]) AND a.attnum > 0
"""


class ResultColumn:
    def __init__(self, name, sql_type, nullable):
        self.name = name
        self.type = sql_type
        self.nullable = nullable


def _declared(text, where):
    try:
        return SqlType(text)
    except ValueError as error:
        raise ServerError(50000, f"The ERP stand-in cannot describe {where}: {error}") from None


def describe(cursor, description):
    """The name, SQL Server type and nullability of each column of a result."""
    tables = sorted({c.table_oid for c in description if c.table_oid})
    facts = {}
    if tables:
        cursor.execute(_CATALOG, (tables,))
        for oid, attnum, table, column, type_oid, typmod, not_null, identity, comment in cursor:
            facts[(oid, attnum)] = (table, column, type_oid, typmod, not_null, identity, comment)
    columns = []
    for c in description:
        fact = facts.get((c.table_oid, c.table_column)) if c.table_oid else None
        if fact is None:
            typmod = None
            if c.type_code in (1042, 1043) and c.display_size:
                typmod = c.display_size + 4
            elif c.type_code == 1700 and c.precision:
                typmod = ((c.precision << 16) | (c.scale or 0)) + 4
            columns.append(ResultColumn(c.name, from_postgres(c.type_code, typmod), True))
            continue
        table, column, type_oid, typmod, not_null, identity, comment = fact
        where = f"{table}.{column}"
        if comment:
            sql_type = _declared(comment, where)
        elif column in ERP_COLUMNS.get(table, {}):
            sql_type = _declared(ERP_COLUMNS[table][column], where)
        else:
            sql_type = from_postgres(type_oid, typmod)
        if identity and not sql_type.identity:
            sql_type = _declared(sql_type.text + " identity", where)
        columns.append(ResultColumn(c.name, sql_type, not not_null and not sql_type.identity))
    return columns
