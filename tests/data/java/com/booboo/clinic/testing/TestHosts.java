package com.booboo.clinic.testing;

import com.booboo.clinic.AppActivity;
import com.booboo.clinic.HostProvider;

/** Providers the JVM test installs into AppActivity, and host methods that misbehave. */
public final class TestHosts {
    private TestHosts() {}

    public static void installViewScaling() {
        AppActivity.setProvider(new HostProvider() {
            public void showFullScreenAd() {}

            public void showRewardAd() {}

            public boolean viewScaleCheck() {
                return true;
            }
        });
    }

    /** A provider whose every method throws, as a broken advertisement library might. */
    public static void installThrowing() {
        AppActivity.setProvider(new HostProvider() {
            public void showFullScreenAd() {
                throw new IllegalStateException("ad provider failed");
            }

            public void showRewardAd() {
                throw new IllegalStateException("ad provider failed");
            }

            public boolean viewScaleCheck() {
                throw new IllegalStateException("view scale unknown");
            }
        });
    }

    public static void removeProvider() {
        AppActivity.setProvider(null);
    }

    public static void Throw() {
        throw new RuntimeException("host method failed");
    }

    /** Fails while the class loads, so even the lookup of its methods raises an error. */
    public static final class BrokenOnLoad {
        static {
            if (true) {
                throw new RuntimeException("static initialiser failed");
            }
        }

        public static void Call() {}
    }
}
