# The two entry points of the project: `make run` and `make check`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE ?= examples/guarded_zone_ru.t16
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DT16_WERROR=ON

.PHONY: deps configure build run check check-sanitize clean

deps:
	@sh tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -x $(BUILD_DIR)/app/t16-configurator ]; then \
	  $(BUILD_DIR)/app/t16-configurator $(EXAMPLE); \
	else \
	  $(BUILD_DIR)/cli/t16c compile $(EXAMPLE); \
	fi

# The compiler's and the simulator's tests run a second time under
# AddressSanitizer and UBSan (build-asan/), then the whole suite runs.
check: check-sanitize build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

SANITIZED_TESTS = ^(image|platform|frontend|codegen|simulator)\.

check-sanitize: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS) -R '$(SANITIZED_TESTS)' >build-asan/ctest.log 2>&1 \
	  || { cat build-asan/ctest.log; exit 1; }
	@echo "sanitizers: $$(grep 'tests passed' build-asan/ctest.log)"

clean:
	rm -rf $(BUILD_DIR)
