# Appends one byte to FILE, so its checksum no longer matches.
file(APPEND ${FILE} "x")
