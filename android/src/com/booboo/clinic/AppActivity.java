package com.booboo.clinic;

import java.util.concurrent.atomic.AtomicInteger;

/**
 * The host methods the game calls through the Java native interface. It stays free of Android
 * classes so it runs on a plain JVM; the Android activity installs a {@link HostProvider} that
 * does the real work. With no provider the ads do nothing and the view is not scaled.
 */
public final class AppActivity {
    private static volatile HostProvider provider;

    // Counted so a test can see that a call from the game really arrived.
    private static final AtomicInteger fullScreenAdCalls = new AtomicInteger();
    private static final AtomicInteger rewardAdCalls = new AtomicInteger();
    private static final AtomicInteger viewScaleChecks = new AtomicInteger();

    private AppActivity() {}

    /** Plugs in the advertisement provider and view-scale decision; null removes it. */
    public static void setProvider(HostProvider p) {
        provider = p;
    }

    public static void ShowFullScreenAd() {
        fullScreenAdCalls.incrementAndGet();
        HostProvider p = provider;
        if (p != null) {
            p.showFullScreenAd();
        }
    }

    public static void ShowRewardAd() {
        rewardAdCalls.incrementAndGet();
        HostProvider p = provider;
        if (p != null) {
            p.showRewardAd();
        }
    }

    public static boolean ViewScaleCheck() {
        viewScaleChecks.incrementAndGet();
        HostProvider p = provider;
        return p != null && p.viewScaleCheck();
    }

    public static int fullScreenAdCalls() {
        return fullScreenAdCalls.get();
    }

    public static int rewardAdCalls() {
        return rewardAdCalls.get();
    }

    public static int viewScaleChecks() {
        return viewScaleChecks.get();
    }
}
