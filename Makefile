# make run     builds the program and starts it under Wine
# make test    builds every target and runs every test
# make release builds the release and packs it into dist/: the zip a
#              Windows user downloads, the Debian package of bytesettext
#              and SHA256SUMS
# make install builds bytesettext and its manual page with the native tool
#              chain alone (build/bytesettext) and installs them under
#              $(DESTDIR)$(PREFIX), /usr/local by default
# make web     builds the web page, build/web/web/plimsett.html
# make fuzz    runs every fuzz target for FUZZ_SECONDS each, then the web
#              page's random sequences for FUZZ_SEQUENCE_STEPS steps in
#              Chromium and Firefox
# make bench   times the conversions against the machine's own limits and
#              prints the table with the goals, then the UTF-8 check against
#              memcpy, --code-page and decode against the plain conversions
#              and cat, the command-line tool against Python, a click on the
#              window under Wine, the web page against bytesettext in
#              each browser engine and a gibibyte through the web page in
#              Chromium where they are there (about ten minutes)
# make docs    writes again the parts of the documents that are drawn from
#              the program and from other documents (scripts/write-docs.py)
# Each installs what is missing first (Debian packages; the web page's tests
# also npm packages, into the build folder).

# The web build takes its code page tables from the native build: native first.
PRESETS := native windows-x64 windows-x86 fuzz web
JOBS ?= 2
FUZZ_SECONDS ?= 180
FUZZ_SEQUENCE_STEPS ?= 3000
PREFIX ?= /usr/local

.PHONY: all deps build run test release install web fuzz bench docs clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@set -e; for p in $(PRESETS); do \
	  cmake --preset $$p >build-$$p.log 2>&1 || { cat build-$$p.log; exit 1; }; \
	  cmake --build --preset $$p -j$(JOBS); \
	done; rm -f build-*.log

# One ctest over every build, so the run ends with one summary.
test: build
	@for p in $(PRESETS); do printf 'subdirs("%s")\n' $$p; done >build/CTestTestfile.cmake
	@JOBS=$(JOBS) scripts/run-tests.sh

run: deps
	@JOBS=$(JOBS) scripts/run.sh

release: deps
	@JOBS=$(JOBS) scripts/release.sh dist

# Needs no Windows tool chain, Wine or browser: only what the tool is built
# with, installed where missing.
install:
	@scripts/install-deps.sh --tool
	@cmake --preset bytesettext >build-bytesettext.log 2>&1 || { cat build-bytesettext.log; exit 1; }
	@rm -f build-bytesettext.log
	@cmake --build --preset bytesettext -j$(JOBS)
	@DESTDIR="$(DESTDIR)" cmake --install build/bytesettext --prefix "$(PREFIX)"

web: deps
	@for p in native web; do \
	  cmake --preset $$p >build-$$p.log 2>&1 || { cat build-$$p.log; exit 1; }; rm -f build-$$p.log; \
	done
	@cmake --build --preset native -j$(JOBS) --target write_code_page_tables
	@cmake --build --preset web -j$(JOBS) --target plimsett_page
	@echo build/web/web/plimsett.html

fuzz: deps
	@cmake --preset fuzz >build-fuzz.log 2>&1 || { cat build-fuzz.log; exit 1; }; rm -f build-fuzz.log
	@cmake --build --preset fuzz -j$(JOBS)
	@fuzz/run-fuzzers.sh build/fuzz $(FUZZ_SECONDS)
	@$(MAKE) --no-print-directory web
	@cmake --build --preset native -j$(JOBS) --target bytesettext
	@tests/page/fuzz-sequences.sh build $(FUZZ_SEQUENCE_STEPS)

bench: deps
	@cmake --preset native >build-native.log 2>&1 || { cat build-native.log; exit 1; }; rm -f build-native.log
	@cmake --build --preset native -j$(JOBS)
	@build/native/bench/conversion_bench
	@build/native/bench/utf8_bench
	@bench/code-pages.py build/native/cli/bytesettext
	@bench/forms.py build/native/cli/bytesettext
	@if [ -x bench/cli-vs-python.sh ]; then bench/cli-vs-python.sh build/native/cli/bytesettext; fi
	@JOBS=$(JOBS) bench/window-click.sh
	@if [ -f build/web/web/plimsett.html ] && [ -d build/web/tests/page/node_modules ]; then \
	  NODE_PATH=build/web/tests/page/node_modules node bench/page-speed.js \
	    build/web/web/plimsett.html build/native/cli/bytesettext; \
	  NODE_PATH=build/web/tests/page/node_modules node bench/page-memory.js \
	    build/web/web/plimsett.html build/native/cli/bytesettext; \
	else echo "web page: no build of it and its tests here (make test makes them), left out"; fi

# The native build is where the program's tables are written out from.
docs:
	@cmake --preset native >build-native.log 2>&1 || { cat build-native.log; exit 1; }; rm -f build-native.log
	@cmake --build --preset native -j$(JOBS) --target bytesettext program_facts
	@scripts/write-docs.py build/native

clean:
	rm -rf build dist
