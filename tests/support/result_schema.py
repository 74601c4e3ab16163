# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks result files against the shipped result schemas.

Usage: result_schema.py SCHEMA_FOLDER purgo|silent FILE...
Each FILE must validate against purgo-result or silent-result (purgo's refers
to silent's for the job it ran); any fault ends with a message and exit 1.
"""
import json
import sys

import jsonschema


def main(argv):
    folder, kind, files = argv[1], argv[2], argv[3:]
    silent = json.load(open(folder + "/silent-result.schema.json"))
    purgo = json.load(open(folder + "/purgo-result.schema.json"))
    if kind == "purgo":
        resolver = jsonschema.RefResolver.from_schema(purgo, store={silent["$id"]: silent})
        validator = jsonschema.Draft202012Validator(purgo, resolver=resolver)
    else:
        validator = jsonschema.Draft202012Validator(silent)
    for name in files:
        validator.validate(json.load(open(name)))
        print("valid %s result: %s" % (kind, name))


if __name__ == "__main__":
    main(sys.argv)
