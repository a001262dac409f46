"""The station's credentials file as the test MES scripts read it: key=value lines, blank lines
and lines starting with # skipped."""


def read_credentials(path):
    """The user and password of the file (empty when it names none)."""
    values = {}
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            line = line.strip()
            if not line or line.startswith("#") or "=" not in line:
                continue
            key, value = line.split("=", 1)
            values[key.strip()] = value.strip()
    return values.get("user", ""), values.get("password", "")
