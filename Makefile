# keylog and qralog: two commands for a user, `make run` and `make test`.
# Both install the missing Debian packages first when run as root.
# `make install` (PREFIX, DESTDIR) and `make uninstall` put the programs on the system, `make deb`
# builds the Debian package build/keylog_<version>_<arch>.deb.

BUILD ?= build
JOBS ?= $(shell nproc)
PACKAGES = build-essential cmake libncurses-dev libgtest-dev libbenchmark-dev tmux clang libclang-rt-dev libasound2-dev \
  libhamlib-dev libhamlib-utils pulseaudio pulseaudio-utils libasound2-plugins python3 \
  groff-base mandoc debhelper lintian libsndfile1-dev

.PHONY: all deps build compile run run-qralog test test-sanitize fuzz bench install uninstall deb clean

all: build

# Installs the Debian packages the build and the tests need (root only; others must have them).
deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	  else \
	    echo "missing Debian packages: $$missing (run as root or: sudo apt-get install $$missing)"; exit 1; \
	  fi; \
	fi

build: deps compile

# The build alone, with the packages already there.
compile:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

# Runs a program in demo/: its log stays there and the next run carries it on. The files of demo/ that
# git keeps and the program rewrites (the settings, Texts.lst) are put back afterwards when the run found
# them as committed, so a run leaves only the ignored log files behind.
DEMO_RUN = clean=$$(git diff --quiet -- demo 2>/dev/null && echo yes); \
	(cd demo && ../$(BUILD)/$(1)); rc=$$?; \
	if [ "$$clean" = yes ]; then git checkout -q -- demo 2>/dev/null; fi; exit $$rc

# Starts keylog on the sample files in demo/.
run: build
	@$(call DEMO_RUN,keylog)

# Starts qralog on the sample files in demo/.
run-qralog: build
	@$(call DEMO_RUN,qralog)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The same tests built with AddressSanitizer and UBSan.
test-sanitize: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON
	cmake --build $(BUILD)-asan -j$(JOBS)
	cd $(BUILD)-asan && ctest --output-on-failure -j$(JOBS)

# The file readers under libFuzzer (clang), FUZZ_SECONDS each.
FUZZ_SECONDS ?= 20
fuzz: deps
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_FUZZ=ON \
	  -DSANITIZE=ON -DBUILD_TESTING=OFF -DFUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(BUILD)-fuzz -j$(JOBS)
	cd $(BUILD)-fuzz && ctest --output-on-failure -j$(JOBS)

bench: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCH=ON
	cmake --build $(BUILD)-bench -j$(JOBS)
	for b in $(BUILD)-bench/bench_*; do $$b; done

# Installs the programs into $(DESTDIR)$(PREFIX): bin/keylog and bin/qralog, their manual pages in
# share/man/man1, the sample lists --init writes in share/keylog and the README in share/doc/keylog.
# It needs the packages of `make build` (run that first as root on a new machine); a build folder
# that is there keeps its build type.
PREFIX ?= /usr/local
install:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j$(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

# Removes what the last `make install` of this build put into $(DESTDIR) (the list it kept, of paths
# under the prefix), and the program's own folders it made when they are left empty.
uninstall:
	@manifest=$(BUILD)/install_manifest.txt; \
	if [ ! -f $$manifest ]; then echo "nothing to uninstall: $$manifest is missing (no make install from $(BUILD))"; exit 1; fi; \
	while IFS= read -r f || [ -n "$$f" ]; do \
	  f="$(DESTDIR)$$f"; \
	  if [ -e "$$f" ] || [ -L "$$f" ]; then rm -f -- "$$f" && echo "removed $$f"; fi; \
	  case "$$f" in */share/keylog/*|*/share/doc/keylog/*) rmdir -- "$${f%/*}" 2>/dev/null || true;; esac; \
	done <$$manifest; \
	rm -f $$manifest

# The Debian package of both programs, built by the Debian tools from a copy of the source in
# $(BUILD)/deb; the package lands in $(BUILD)/.
VERSION := $(shell sed -n 's/.*ProgramVersion\[\] = "\(.*\)";.*/\1/p' console/version.h)
deb: deps
	rm -rf $(BUILD)/deb && mkdir -p $(BUILD)/deb/keylog-$(VERSION)
	tar -cf - --exclude='./build*' --exclude=./.git --exclude='./demo/QQ*' . | tar -xf - -C $(BUILD)/deb/keylog-$(VERSION)
	printf 'keylog (%s) unstable; urgency=medium\n\n  * Release %s of keylog and qralog.\n\n -- %s  %s\n' \
	  "$(VERSION)" "$(VERSION)" "$$(sed -n 's/^Maintainer: //p' debian/control)" "$$(date -R)" \
	  >$(BUILD)/deb/keylog-$(VERSION)/debian/changelog
	cd $(BUILD)/deb/keylog-$(VERSION) && dpkg-buildpackage -b -us -uc
	cp $(BUILD)/deb/keylog_$(VERSION)_*.deb $(BUILD)/
	@ls $(BUILD)/keylog_$(VERSION)_*.deb

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-asan $(BUILD)-fuzz
