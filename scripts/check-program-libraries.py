#!/usr/bin/env python3
"""Checks that the demo programs load only the libraries their own code uses.

    check-program-libraries.py BUILD_FOLDER

For each program in the table below, built in BUILD_FOLDER (the Release
build, whose linker drops a library no linked object uses), reads the
libraries the program names (readelf -d, NEEDED) and every library loaded
with them (ldd). Prints each named library that is not in the program's
list, and each loaded library of a stack that no demo may load (HTTP and
TLS, Kerberos, LDAP, archives, ICU, XML, the page engine, video codecs).
Exits 1 when there is one, 2 when a program is missing or cannot be read,
0 otherwise.

Every engine library is static: a library an object of the engine needs
comes into every program that links the object, and a batch of sources
compiled as one object (CMake's unity build) brings what any of its files
needs. A library that joins a list here must be one the program's own code
calls.
"""

import os
import re
import subprocess
import sys

# Names without their version ("libSDL2-2.0.so.0" is "libSDL2-2.0").
C_AND_CXX = ["libc", "libm", "libstdc++", "libgcc_s", "ld-linux-x86-64"]
GL = ["libEGL", "libGLESv2", "libGLESv1_CM"]
IMAGES = ["libpng16", "libjpeg"]

PROGRAMS = {
	# The off-screen drawing of both back ends into PNG files.
	"tools/render-demo/render-demo": C_AND_CXX + GL + IMAGES,
	# The platform shell (window or headless, Lua event scripts, sounds).
	"tools/shell-demo/shell-demo": C_AND_CXX + GL + IMAGES + [
		"libSDL2-2.0", "libX11", "libmpg123", "liblua5.1-c++", "libcjson"],
}

# Stacks no demo loads, by name pattern, whatever brings them.
FORBIDDEN = {
	"HTTP and TLS": r"libcurl|libssl|libcrypto|libgnutls|libnghttp|libssh|librtmp|libpsl|libidn2",
	"Kerberos and LDAP": r"libgssapi|libkrb5|libk5crypto|libldap|liblber|libsasl2",
	"archives": r"libarchive|libminizip|libzip|libb2",
	"ICU and XML": r"libicu|libxml2",
	"the page engine": r"libwebkit|libjavascriptcore|libgtk|libsoup",
	"video codecs": r"libav|libsw",
}


def bare(soname):
	"""A library's name without its version and suffix."""
	return re.sub(r"\.so(\.[0-9.]+)?$", "", os.path.basename(soname))


def needed(program):
	out = subprocess.run(["readelf", "-d", program], stdout=subprocess.PIPE, text=True, check=True).stdout
	return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def loaded(program):
	out = subprocess.run(["ldd", program], stdout=subprocess.PIPE, text=True, check=True).stdout
	return [line.split()[0] for line in out.splitlines() if line.strip()]


def main():
	if len(sys.argv) != 2:
		print(__doc__.strip(), file=sys.stderr)
		return 2
	faults = []
	for path, allowed in PROGRAMS.items():
		program = os.path.join(sys.argv[1], path)
		try:
			named = needed(program)
			all_loaded = loaded(program)
		except (OSError, subprocess.CalledProcessError) as e:
			print("check-program-libraries: %s: cannot read its libraries (%s)" % (program, e), file=sys.stderr)
			return 2
		for soname in named:
			if bare(soname) not in allowed:
				faults.append("%s: names %s, which is not in its list" % (path, soname))
		for soname in all_loaded:
			for stack, pattern in FORBIDDEN.items():
				if re.match(pattern, os.path.basename(soname)):
					faults.append("%s: loads %s (%s)" % (path, soname, stack))
		print("check-program-libraries: %s names %d libraries and loads %d" % (path, len(named), len(all_loaded)))
	for fault in faults:
		print("check-program-libraries: " + fault)
	return 1 if faults else 0


if __name__ == "__main__":
	sys.exit(main())
