# The two entry points of the project: `make run` and `make check`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE ?= examples/guarded_zone_ru.t16
# The default build's flags are those of the preset of that name
# (CMakePresets.json); BUILD_DIR only moves it.
# The cross-built t16c.exe and t16-configurator.exe that the Linux suite
# drives under Wine.
WINDOWS_T16C = $(CURDIR)/build-windows/cli/t16c.exe
WINDOWS_CONFIGURATOR = $(CURDIR)/build-windows/app/t16-configurator.exe
# The setup program that `cpack --preset windows` makes, named for the project's version.
VERSION = $(shell sed -n 's/^project.t16 VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
WINDOWS_SETUP = $(CURDIR)/build-windows/t16-$(VERSION)-windows-x64.exe

.PHONY: deps configure build run check check-sanitize check-windows clean

deps:
	@sh tools/install-deps.sh

configure: deps
	@cmake --preset default -B $(BUILD_DIR) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -x $(BUILD_DIR)/app/t16-configurator ]; then \
	  $(BUILD_DIR)/app/t16-configurator $(EXAMPLE); \
	else \
	  $(BUILD_DIR)/cli/t16c compile $(EXAMPLE); \
	fi

# The compiler's and the simulator's tests run a second time under
# AddressSanitizer and UBSan (build-asan/), the Qt-free suite runs as a
# Windows build under Wine (build-windows/), then the whole suite runs, with
# the Windows programs' transfers against the Linux panel emulator.
check: check-sanitize check-windows
	@cmake --preset default -B $(BUILD_DIR) -DT16_WINDOWS_T16C=$(WINDOWS_T16C) \
	  -DT16_WINDOWS_CONFIGURATOR=$(WINDOWS_CONFIGURATOR) -DT16_WINDOWS_SETUP=$(WINDOWS_SETUP) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

SANITIZED_TESTS = ^(image|platform|frontend|codegen|parser|simulator)\.

check-sanitize: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS) -R '$(SANITIZED_TESTS)' >build-asan/ctest.log 2>&1 \
	  || { cat build-asan/ctest.log; exit 1; }
	@echo "sanitizers: $$(grep 'tests passed' build-asan/ctest.log)"

# Now and then a Windows program started under Wine dies before its first
# line when many start side by side; a test that fails so is run again, up
# to three times in all, and a real failure still fails every time.
# The first run on a machine builds the static Qt for Windows into
# ~/.cache/t16 (10-30 minutes, its progress shown); later runs reuse it.
check-windows: deps
	@sh tools/build-qt-windows.sh >/dev/null
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)
	@ctest --preset windows -j $(JOBS) --repeat until-pass:3 >build-windows/ctest.log 2>&1 \
	  || { cat build-windows/ctest.log; exit 1; }
	@echo "windows: $$(grep 'tests passed' build-windows/ctest.log)"
	@cpack --preset windows >/dev/null

clean:
	rm -rf $(BUILD_DIR)
